// The program's real start-up, loading screen, show and shut-down, with a
// test's own loading work in place of the scenes: it loads the files named
// in a list, one after the other, pausing after each as a scene's set-up
// would, so that loading lasts as long as a test needs to watch it. The
// setup dialog is skipped: the show runs in an 800 x 600 window.
//
//   loading_driver <production> <data mode> <file list> <milliseconds per file> [record] [--fade-ms <ms>]
//
// With `record` a recording of the production's title starts before the
// files load, as the scene manager starts one for Get avi; its frames would
// come with the show. `--fade-ms` makes the loading screen's fade-out last
// that long in place of the production's own (a second or less): long
// enough for a test to act in it however slowly it goes.
//
// For the e2e tests of the loading screen.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <GL/glew.h>

#include "platform/stop_signals.h"
#include "program.h"
#include "system/setup_dialog.h"
#include "system/window.h"
#include "system/zemblasystem.h"
#include "util/avi/aviwriter.h"
#include "util/data/data.h"
#include "util/data/loadingscreen.h"

namespace {

const char* const kShowRunning = "The show runs";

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
    LoadingDriverSteps(std::vector<std::string> files, int pause_ms, bool record, int fade_ms)
        : files_(std::move(files)), pause_ms_(pause_ms), record_(record), fade_ms_(fade_ms) {}

    // (After the production's settings were made.)
    int show_setup_dialog() override {
        ZemblaSystem::width = 800;
        ZemblaSystem::height = 600;
        ZemblaSystem::fullscreen = 0;
        ZemblaSystem::vsync = 0;
        if (fade_ms_ >= 0) ZemblaSystem::fade_time_ms = fade_ms_;
        return SetupDialogId::Run;
    }

    void create_scene_manager() override {
        if (record_) {
            const std::string name = ZemblaSystem::title + ".avi";
            if (!recording_.open(name.c_str(), 30.0f, -1, 100)) {
                std::printf("Failed to open video file %s (%s)\n", name.c_str(), recording_.open_error().c_str());
                std::exit(2);
            }
            recording_.set_size(ZemblaSystem::width, ZemblaSystem::height);
            std::printf("Dumping to video file %s\n", recording_.current_file().c_str());
        }
        for (const std::string& name : files_) {
            int32_t length = 0;
            std::free(DataFile::load(name.c_str(), "rb", &length, false, false));
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms_));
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
    std::vector<std::string> files_;
    int pause_ms_;
    bool record_;
    int fade_ms_;  // -1: the production's own
    AVIWriter recording_;
};

}  // namespace

int main(int argc, char** argv) {
    platform::stop_signals::take();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool record = false, usage = argc < 5;
    int fade_ms = -1;
    for (int i = 5; i < argc && !usage; ++i) {
        const std::string option = argv[i];
        if (option == "record")
            record = true;
        else if (option == "--fade-ms" && i + 1 < argc)
            fade_ms = std::atoi(argv[++i]);
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr,
                     "usage: %s <production> <data mode> <file list> <milliseconds per file> [record] "
                     "[--fade-ms <ms>]\n",
                     argv[0]);
        return 2;
    }
    ZemblaSystem::production = std::atoi(argv[1]);
    ZemblaSystem::data_mode = std::atoi(argv[2]);
    std::vector<std::string> files;
    std::ifstream list(argv[3]);
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) files.push_back(line);
    LoadingDriverSteps steps(files, std::atoi(argv[4]), record, fade_ms);
    return run_program(steps);
}
