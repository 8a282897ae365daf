// The real program's box on a 1280x720 display, run by
// tests/drivers/program_driver.cpp, which answers the setup dialog itself.
//
// Started in a folder without data.tlx, the program stops after Run with a
// box that names the folder it looked in. Under a folder named in Chinese
// that box was 1447 pixels wide, placed at x = -83: both ends of its text
// off the screen, as each Chinese character is drawn about two and a half
// letters wide. The box fits whole, and while it waits only the main
// thread of the program takes a stop signal. It draws its whole text in
// the C locale too (no LANG, as under a service or CI), where SDL drew no
// character of a line from the first Chinese one on.
#include <dirent.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/e2e_display.h"
#include "support/show_run.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// The signals each thread of the process blocks but the main one, as the
// kernel shows them ("SigBlk:" in hex), by thread id.
std::map<std::string, uint64_t> blocked_signals_of_other_threads(pid_t process) {
    const std::string tasks = "/proc/" + std::to_string(process) + "/task";
    std::map<std::string, uint64_t> blocked;
    if (DIR* dir = opendir(tasks.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string task = entry->d_name;
            if (task[0] == '.' || task == std::to_string(process)) continue;
            std::ifstream status(tasks + "/" + task + "/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("SigBlk:", 0) == 0) blocked[task] = std::stoull(line.substr(7), nullptr, 16);
        }
        closedir(dir);
    }
    return blocked;
}

uint64_t bit_of(int signal_number) { return uint64_t{1} << (signal_number - 1); }

// The box of the program started in `work` in `locale`, checked and
// answered; its place and size into `where`.
void box_of_a_run_in(const VirtualDisplay& display, const std::string& work, const std::string& locale,
                     const std::string& out, Geometry* where);

TEST(MessageBoxE2ETest, ABoxNamingAFolderInChineseFitsTheDisplayWhole) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    ASSERT_EQ(VirtualDisplay::kWidth, 1280);
    ASSERT_EQ(VirtualDisplay::kHeight, 720);
    // 60 ideographs, the run directory in a folder under them: the folder's
    // path is one word longer than a line of the box, its first 100
    // characters 60 ideographs and 40 letters.
    std::string chinese;
    for (int i = 0; i < 6; ++i) chinese += "\u4e2d\u6587\u6587\u4ef6\u5939\u540d\u5b57\u6d4b\u8bd5\u76ee";
    TempDir top, out;
    const std::string work = top.path() + "/" + chinese + "/tidewell-run-directory";
    fs::create_directories(work);

    Geometry in_utf8, in_c;
    ASSERT_NO_FATAL_FAILURE(box_of_a_run_in(display, work, "C.UTF-8", out.path(), &in_utf8));
    ASSERT_NO_FATAL_FAILURE(box_of_a_run_in(display, work, "C", out.path(), &in_c));
    // The same text drawn whole: the same box.
    EXPECT_EQ(in_c.width, in_utf8.width) << "the box in the C locale left out what it could not draw";
    EXPECT_EQ(in_c.height, in_utf8.height);
}

void box_of_a_run_in(const VirtualDisplay& display, const std::string& work, const std::string& locale,
                     const std::string& out, Geometry* where_to) {
    SCOPED_TRACE(locale);
    Geometry& where = *where_to;
    ProgramRun::Options options = ProgramRun::Options::in_folder(binary_path("program_driver"), work, &display);
    options.output_file = out + "/run-" + locale + ".txt";
    options.arguments = {"0", "--answer", "run", "320x180"};
    options.environment = {{"LC_ALL", locale}};
    ProgramRun run(options);

    const std::string shot = screenshot_path(out, "chinese-folder-box-" + locale + ".png");
    const Window box = wait_for_error_box(display, run, 120, shot);
    ASSERT_FALSE(box.id.empty()) << run.output();
    where = geometry_of(display, box.id);
    ASSERT_TRUE(where.read) << box.title;
    std::printf("[          ] the box %d x %d at (%d, %d)\n", where.width, where.height, where.x, where.y);
    EXPECT_GE(where.x, 0);
    EXPECT_GE(where.y, 0);
    EXPECT_LE(where.x + where.width, VirtualDisplay::kWidth);
    EXPECT_LE(where.y + where.height, VirtualDisplay::kHeight);

    // A stop request while the box waits is the main thread's alone: every
    // other thread (SDL's, the GL driver's, the one that gives the box the
    // keyboard) blocks the stop signals, so that no two run the handler at
    // once.
    const std::string watcher = std::to_string(run.pid());
    const pid_t program = static_cast<pid_t>(
        std::atoi(read_file("/proc/" + watcher + "/task/" + watcher + "/children").c_str()));
    ASSERT_GT(program, 0);
    const std::map<std::string, uint64_t> blocked = blocked_signals_of_other_threads(program);
    EXPECT_FALSE(blocked.empty()) << "the watch that gives the box the keyboard is not there";
    const uint64_t stop = bit_of(SIGTERM) | bit_of(SIGINT) | bit_of(SIGHUP);
    for (const auto& [task, mask] : blocked) {
        std::string name = read_file("/proc/" + std::to_string(program) + "/task/" + task + "/comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        EXPECT_EQ(mask & stop, stop) << "thread " << task << " (" << name << ") takes a stop signal: mask " << std::hex
                                     << mask;
    }

    press_keys(display, box.id, "Return");
    EXPECT_EQ(run.wait(60), 1) << run.output();
    EXPECT_EQ(fatal_lines_with(run.output(), "Failed to open data file data.tlx for reading.\nIt was looked for in " +
                                                 work + " (No such file or directory)"),
              1)
        << run.output();
}

}  // namespace
