// The program's real start-up, loading screen, show and shut-down, with a
// test's own loading work in place of the scenes: it loads the files named
// in a list, one after the other, pausing after each as a scene's set-up
// would. The setup dialog is skipped: the show runs in an 800 x 600 window.
//
//   loading_driver <production> <data mode> <file list> <milliseconds per file> [option ...]
//
//   record               a recording of the production's title starts before
//                        the files load, as the scene manager starts one for
//                        Get avi; its frames would come with the show
//   --hold-after <n>     (any number of times) holds the loading once n
//                        files are loaded, saying "Held after file <n>",
//                        until SIGUSR1 comes; the loading screen stays live
//                        meanwhile (redrawn, and Escape and stop signals end
//                        the run as while loading), so that a test sees it
//                        and acts in it however fast or slowly the machine
//                        goes. A hold that no SIGUSR1 ends runs out after
//                        test_drivers::kHoldLimitSeconds, saying so ("Hold
//                        ran out: ...", drivers/holds.h)
//   --fade-ms <ms>       the loading screen's fade-out lasts that long in
//                        place of the production's own (a second or less)
//
// For the e2e tests of the loading screen.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <GL/glew.h>

#include "holds.h"
#include "platform/stop_signals.h"
#include "program.h"
#include "system/setup_dialog.h"
#include "system/window.h"
#include "system/zemblasystem.h"
#include "util/avi/aviwriter.h"
#include "util/data/data.h"
#include "util/data/loadingscreen.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kShowRunning = "The show runs";

volatile sig_atomic_t released = 0;
void release(int) { released = 1; }

struct Options {
    std::vector<std::string> files;
    int pause_ms = 0;
    bool record = false;
    std::set<int> holds;  // after so many files
    int fade_ms = -1;     // -1: the production's own
};

// Holds the loading, its screen live, until SIGUSR1 comes.
void hold_after(int files) {
    released = 0;
    std::printf("Held after file %d\n", files);
    const auto deadline = Clock::now() + std::chrono::seconds(test_drivers::kHoldLimitSeconds);
    while (!released) {
        if (Clock::now() >= deadline) {
            // The loading goes on as though the test had let it go: the
            // test fails on this line.
            std::printf("%sheld after file %d for %d s, and no SIGUSR1 came; the run goes on\n",
                        test_drivers::kHoldRanOut, files, test_drivers::kHoldLimitSeconds);
            return;
        }
        LoadingScreen::tick(1.0f, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class ClearingFrames : public WindowClient {
public:
    void frame() override {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        swap_buffers();
    }
};

class LoadingDriverSteps : public SystemProgramSteps {
public:
    explicit LoadingDriverSteps(Options options) : options_(std::move(options)) {}

    // (After the production's settings were made.)
    int show_setup_dialog() override {
        ZemblaSystem::width = 800;
        ZemblaSystem::height = 600;
        ZemblaSystem::fullscreen = 0;
        ZemblaSystem::vsync = 0;
        if (options_.fade_ms >= 0) ZemblaSystem::fade_time_ms = options_.fade_ms;
        return SetupDialogId::Run;
    }

    void create_scene_manager() override {
        if (options_.record) {
            const std::string name = ZemblaSystem::title + ".avi";
            if (!recording_.open(name.c_str(), 30.0f, -1, 100)) {
                std::printf("Failed to open video file %s (%s)\n", name.c_str(), recording_.open_error().c_str());
                std::exit(2);
            }
            recording_.set_size(ZemblaSystem::width, ZemblaSystem::height);
            std::printf("Dumping to video file %s\n", recording_.current_file().c_str());
        }
        int loaded = 0;
        for (const std::string& name : options_.files) {
            int32_t length = 0;
            std::free(DataFile::load(name.c_str(), "rb", &length, false, false));
            std::this_thread::sleep_for(std::chrono::milliseconds(options_.pause_ms));
            if (options_.holds.count(++loaded)) hold_after(loaded);
        }
    }

    // No scene manager: the show is the loading screen's fade-out, then
    // frames that clear the window until Escape. The line tells a test
    // watching the run that the loading screen is over.
    void start_show() override { LoadingScreen::fade_out(); }
    void run_message_loop() override {
        std::printf("%s\n", kShowRunning);
        ClearingFrames frames;
        ::run_message_loop(&frames);
    }
    void delete_scene_manager() override {}

private:
    Options options_;
    AVIWriter recording_;
};

}  // namespace

int main(int argc, char** argv) {
    platform::stop_signals::take();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool usage = argc < 5;
    Options options;
    for (int i = 5; i < argc && !usage; ++i) {
        const std::string option = argv[i];
        if (option == "record")
            options.record = true;
        else if (option == "--hold-after" && i + 1 < argc)
            options.holds.insert(std::atoi(argv[++i]));
        else if (option == "--fade-ms" && i + 1 < argc)
            options.fade_ms = std::atoi(argv[++i]);
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr,
                     "usage: %s <production> <data mode> <file list> <milliseconds per file> [record] "
                     "[--hold-after <n>] ... [--fade-ms <ms>]\n",
                     argv[0]);
        return 2;
    }
    ZemblaSystem::production = std::atoi(argv[1]);
    ZemblaSystem::data_mode = std::atoi(argv[2]);
    std::ifstream list(argv[3]);
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) options.files.push_back(line);
    options.pause_ms = std::atoi(argv[4]);
    std::signal(SIGUSR1, release);
    LoadingDriverSteps steps(options);
    return run_program(steps);
}
