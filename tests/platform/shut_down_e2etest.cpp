// Stop requests while the real program shuts down, run by
// tests/drivers/program_driver.cpp, which can hold a recording's close as a
// disk that stopped answering holds it.
//
// The first stop request lets the shut-down finish (a recording's close
// that takes longer than the backstop still ends with status 0 and its
// index) and says on the console what the run is finishing and that
// another request ends it at once; the second ends the run then, by its
// signal, leaving the part as its last frame left it (it plays, without
// its index) and no lock file; a box that nothing can close (SDL shows it
// inside the program when no process can be forked for it) prints its text
// as the second request ends the run. (Once the show's loop had returned,
// no request ended a run whose close did not return: only SIGKILL, which
// left the lock file; nor one whose box waited, its text on no console.)
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/stop_signals.h"
#include "support/e2e_display.h"
#include "support/fake_sync_editor.h"
#include "support/show_run.h"
#include "support/test_support.h"
#include "util/avi/avi_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using Clock = std::chrono::steady_clock;

const char* const kTitle = "Internal debugging";

// How the show ends: by a stop request, or by Escape.
enum class ShowEndsBy { Signal, Escape };

struct Row {
    const char* what;
    ShowEndsBy show_ends_by;
    int in_the_show;                    // the request that ends the show (ShowEndsBy::Signal)
    int close_seconds;                  // how long the close is held
    std::vector<int> in_the_close;      // the requests sent while it is held
    int status;                         // the run's exit status
};

const Row kRows[] = {
    {"SIGTERM in the show, a close that never returns, SIGTERM again", ShowEndsBy::Signal, SIGTERM, 600, {SIGTERM},
     128 + SIGTERM},
    {"Ctrl+C in the show, a close that never returns, Ctrl+C again", ShowEndsBy::Signal, SIGINT, 600, {SIGINT},
     128 + SIGINT},
    {"Escape, a close that never returns, SIGTERM, then a closed terminal", ShowEndsBy::Escape, 0, 600,
     {SIGTERM, SIGHUP}, 128 + SIGHUP},
    {"SIGTERM in the show, a close that takes 11 s", ShowEndsBy::Signal, SIGTERM, 11, {}, 0},
};

TEST(ShutDownStopRequestE2ETest, TheFirstRequestLetsTheShutDownFinishAndTheSecondEndsItAtOnce) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const std::string part = std::string(kTitle) + ".01.avi";
    const std::string finishing = "the run ends once it has finished writing the recording's part " + part +
                                  "; another stop request ends it at once (the part then plays without its index)\n";
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        TempDir work, out;
        ProgramRun run(held_debug_recording(display, work.path(), out.file("run.txt"),
                                            {"--hold-at", "recording's close", std::to_string(row.close_seconds)}));
        // Held at its first progress line: the show records.
        ASSERT_TRUE(run.wait_for_line("Paused at recording progress", 120)) << run.output();

        if (row.show_ends_by == ShowEndsBy::Signal) {
            ASSERT_TRUE(run.signal_program(row.in_the_show));
        } else {
            ASSERT_TRUE(run.signal_program(SIGUSR1));
            const std::string show =
                wait_for_window(display, kTitle, [](const Geometry& g) { return g.width == 320; }, 60);
            ASSERT_FALSE(show.empty()) << run.output();
            ASSERT_TRUE(press_until(display, run, show, "Escape", [&run](double seconds) {
                return run.wait_for_line("Held at recording's close", seconds);
            })) << run.output();
        }
        ASSERT_TRUE(run.wait_for_line("Held at recording's close", 120)) << run.output();
        const unsigned recorded = last_progress_frames(run.output());

        // The first request of the shut-down says what it finishes, and
        // so does the close that a request in the show began.
        std::vector<int> requests = row.in_the_close;
        const int first = row.show_ends_by == ShowEndsBy::Signal ? row.in_the_show : requests.front();
        if (row.show_ends_by == ShowEndsBy::Escape) {
            ASSERT_TRUE(run.signal_program(first));
            requests.erase(requests.begin());
        }
        ASSERT_TRUE(run.wait_for_text(std::string(platform::stop_signals::name_of(first)) + ": " + finishing, 60))
            << run.output();
        auto sent = Clock::now();
        for (int signal_number : requests) ASSERT_TRUE(run.signal_program(signal_number));
        // A close held for ever ends only by the second request; one held
        // past the backstop, after one request, ends by itself.
        const bool cut = row.status != 0;
        const int status = run.wait(cut ? 60 : row.close_seconds + 60);
        const double took = std::chrono::duration<double>(Clock::now() - sent).count();
        EXPECT_EQ(status, row.status) << run.output();

        const std::string output = run.output();
        if (cut) {
            const int last = row.in_the_close.back();
            EXPECT_NE(output.find(std::string(platform::stop_signals::name_of(last)) +
                                  ", a second stop request: the run ends now, before it has finished writing the "
                                  "recording's part " + part + "; the part then plays without its index\n"),
                      std::string::npos)
                << output;
        } else {
            EXPECT_NE(output.find("Finished AVI writing\n"), std::string::npos) << output;
        }
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
        // The part as its last frame left it, or finished with its index.
        const unsigned played = expect_parts_play_whole(work.path(), kTitle, !cut);
        EXPECT_GE(played, recorded) << output;
        try {
            EXPECT_EQ(avi_test::read_avi(work.file(part), avi_test::Ending::CutOff).riff.count("idx1"), cut ? 0u : 1u);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_FALSE(fs::exists(work.file(std::string(".") + kTitle + ".avi.lock"))) << "the lock file was left";
        std::printf("[          ] %-70s status %3d, %.2f s after the last request; %u frames play, %u recorded\n",
                    row.what, status, took, played, recorded);
    }
}

// The sync client's shut-down cannot save the tracks (a file named data
// stands where their folder goes), and its box shows inside the program:
// Escape ended the show, so nothing kept the box from going up.
TEST(ShutDownStopRequestE2ETest, ABoxThatNothingCanCloseIsEndedByTheSecondRequestWithItsText) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    TempDir work, out, temp;
    fs::copy_file(binary_path("run/debug/data.tlx"), work.file("data.tlx"));
    std::ofstream(work.file("data")) << "not a folder\n";
    // The editor waits for its client as long as the test waits for the show.
    constexpr double kShowSeconds = 120;
    FakeSyncEditor editor(kShowSeconds);
    editor.start_accept();
    ProgramRun::Options options = ProgramRun::Options::in_folder(binary_path("program_driver"), work.path(), &display);
    options.output_file = out.file("run.txt");
    options.environment = {{"LD_PRELOAD", binary_path("libfork_fails.so")}, {"TMPDIR", temp.path()}};
    options.arguments = {"0", "--answer", "run", "320x180", "--sync-client", "--sync-port",
                         std::to_string(editor.port())};
    ProgramRun run(options);
    ASSERT_TRUE(run.wait_for_line("The show runs", kShowSeconds)) << run.output();
    const std::string show = wait_for_window(display, kTitle, [](const Geometry& g) { return g.width == 320; }, 60);
    ASSERT_FALSE(show.empty()) << run.output();
    const std::string caption = "Failed to save sync tracks!";
    ASSERT_TRUE(press_until(display, run, show, "Escape", [&](double seconds) {
        return !wait_for_error_box(display, run, seconds, screenshot_path(out.path(), "box.png"), caption).id.empty();
    })) << run.output();

    ASSERT_TRUE(run.signal_program(SIGTERM));
    ASSERT_TRUE(run.wait_for_text("SIGTERM: the run ends once it has finished with the box \"" + caption +
                                      "\"; another stop request ends it at once (its text goes to the console)\n",
                                  60))
        << run.output();
    ASSERT_TRUE(run.signal_program(SIGTERM));
    EXPECT_EQ(run.wait(60), 128 + SIGTERM) << run.output();
    const std::string output = run.output();
    EXPECT_NE(output.find("Message box \"" + caption +
                          "\" went unanswered: the run ended while it waited; its text:\nFailed to save sync tracks, "
                          "check your directory structure!\n"),
              std::string::npos)
        << output;
}

}  // namespace
