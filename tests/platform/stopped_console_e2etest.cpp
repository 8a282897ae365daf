// The real program, run by tests/drivers/program_driver.cpp, with a console
// that takes nothing, as a user's may: a terminal whose output Ctrl+S
// stopped, a pager left on its first page, an ssh session that stalled
// with its terminal full.
//
// The show goes on, and one stop request ends it as with a console that
// takes everything: status 0, the recording finished with its index. A
// second request in a held close ends the run by its signal whatever the
// terminal holds unread. (The show froze at its next progress line, the
// main thread waiting in a write, and a stop request then ended the run
// only by the backstop, ten seconds later, the part without its index. A
// handler's line longer than the room a terminal had waited there for the
// rest, its stop signals masked, so that no later request was taken until
// the terminal was read.)
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "drivers/terminal_fill.h"
#include "support/e2e_display.h"
#include "support/show_run.h"
#include "support/test_support.h"
#include "util/avi/avi_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using Clock = std::chrono::steady_clock;

const char* const kTitle = "Internal debugging";
// A frame of the recording at 320x180, 24 bits, in its chunk.
constexpr uintmax_t kFrameBytes = 320 * 180 * 3 + 8;

uintmax_t size_of(const std::string& file) {
    std::error_code error;
    const uintmax_t size = fs::file_size(file, error);
    return error ? 0 : size;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Where every thread of a run that froze is, to see what it waits for.
std::string threads_of(const ProgramRun& run) {
    const std::string watcher = std::to_string(run.pid());
    const std::string program = read_file("/proc/" + watcher + "/task/" + watcher + "/children");
    return run_command("gdb -batch -nx -p " + std::to_string(std::atoi(program.c_str())) +
                           " -ex 'thread apply all bt 30' 2>&1 | grep -v '^\\[New LWP'",
                       120)
        .output;
}

TEST(StoppedConsoleE2ETest, TheShowGoesOnAndOneStopRequestEndsItWithThePartFinished) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const struct {
        const char* name;
        std::vector<std::string> console;
    } cases[] = {
        {"a terminal whose output Ctrl+S stopped", {"--console-a-terminal", "--console-stops-at", "recording progress"}},
        {"a pipe whose reader stopped, full", {"--console-stops-at", "recording progress"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work, out;
        ProgramRun run(held_debug_recording(display, work.path(), out.file("run.txt"), c.console));
        // Held at its first progress line, then let go: the console stops.
        ASSERT_TRUE(run.wait_for_line("Paused at recording progress", 120)) << run.output();
        ASSERT_TRUE(run.signal_program(SIGUSR1));
        ASSERT_TRUE(run.wait_for_line("The console stopped", 60)) << run.output();
        const unsigned recorded = last_progress_frames(run.output());

        // The show records on past three more progress lines (which go
        // nowhere: the driver says it passed them).
        const std::string part = work.file(std::string(kTitle) + ".01.avi");
        const uintmax_t at_the_stop = size_of(part);
        const auto progress_passed = [&run] {
            const std::string output = run.output();
            int passed = 0;
            for (size_t at = output.find("\nAt recording progress\n"); at != std::string::npos;
                 at = output.find("\nAt recording progress\n", at + 1))
                ++passed;
            return passed;
        };
        const auto started = Clock::now();
        while (progress_passed() < 3 && run.running() && seconds_since(started) < 120)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_GE(progress_passed(), 3) << "the show froze with the console\n"
                                        << run.output() << "\n" << threads_of(run);
        const unsigned frames_since = static_cast<unsigned>((size_of(part) - at_the_stop) / kFrameBytes);

        ASSERT_TRUE(run.signal_program(SIGTERM));
        const auto sent = Clock::now();
        const int status = run.wait(60);
        const double took = seconds_since(sent);
        EXPECT_EQ(status, 0) << run.output();
        const std::string output = run.output();
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
        const unsigned played = expect_parts_play_whole(work.path(), kTitle, true);
        EXPECT_GE(played, recorded + frames_since) << output;
        try {
            EXPECT_EQ(avi_test::read_avi(part).riff.count("idx1"), 1u);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        std::printf("[          ] %-40s %u frames recorded with the console stopped; status %d, %.2f s after SIGTERM\n",
                    c.name, frames_since, status, took);
    }
}

// The terminal filled in a held close to each level at which it says it has
// room but takes only part of a write the size of the first request's line:
// that line is taken in part, and the second request ends the run.
TEST(StoppedConsoleE2ETest, ASecondRequestInAHeldCloseEndsTheRunWhateverTheTerminalHoldsUnread) {
    const std::vector<long> levels = test_drivers::levels_taking_part_of(300, 16);
    if (levels.empty()) GTEST_SKIP() << "this machine's terminals take a write whole where they say they have room";
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const size_t count = std::min<size_t>(levels.size(), 5);
    for (size_t i = 0; i < count; ++i) {
        const long level = levels[count == 1 ? 0 : i * (levels.size() - 1) / (count - 1)];
        SCOPED_TRACE("filled to " + std::to_string(level) + " bytes");
        TempDir work, out;
        ProgramRun run(held_debug_recording(
            display, work.path(), out.file("run.txt"),
            {"--backstop", "600", "--console-a-terminal", "--console-fills-at", "recording's close",
             std::to_string(level), "--hold-at", "recording's close", "600"}));
        ASSERT_TRUE(run.wait_for_line("Paused at recording progress", 120)) << run.output();
        ASSERT_TRUE(run.signal_program(SIGUSR1));
        const std::string show = wait_for_window(display, kTitle, [](const Geometry& g) { return g.width == 320; }, 60);
        ASSERT_FALSE(show.empty()) << run.output();
        ASSERT_TRUE(press_until(display, run, show, "Escape", [&run](double seconds) {
            return run.wait_for_line("Held at recording's close", seconds);
        })) << run.output();
        ASSERT_NE(run.output().find("The console was filled\n"), std::string::npos) << run.output();

        ASSERT_TRUE(run.signal_program(SIGTERM));
        EXPECT_TRUE(run.wait_for_line("Stop request noted at recording's close", 30))
            << "the first request's handler waits for the terminal\n" << run.output();
        ASSERT_TRUE(run.signal_program(SIGTERM));
        const auto sent = Clock::now();
        const int status = run.wait(30);
        const double took = seconds_since(sent);
        EXPECT_EQ(status, 128 + SIGTERM) << run.output();
        expect_parts_play_whole(work.path(), kTitle, false);
        EXPECT_FALSE(fs::exists(work.file(std::string(".") + kTitle + ".avi.lock"))) << "the lock file was left";
        std::printf("[          ] filled to %ld bytes: status %d, %.2f s after the second SIGTERM\n", level, status, took);
    }
}

}  // namespace
