// Stop requests while the real program shuts down, run by
// tests/drivers/program_driver.cpp, which can hold a recording's close as a
// disk that stopped answering holds it, and stop the console there as a
// pager left on its first page stops it.
//
// The first stop request lets the shut-down finish (a recording's close
// that takes longer than the backstop still ends with status 0 and its
// index) and says on the console what the run is finishing and that
// another request ends it at once; the second ends the run then, by its
// signal, leaving the part as its last frame left it (it plays, without
// its index) and no lock file. A second request that comes as the show
// ends, or where the shut-down begins, ends the run as the close begins; a
// console that takes nothing keeps no request from ending it; a box that
// nothing can close (SDL shows it inside the program when no process can be
// forked for it) prints its text as the second request ends the run. (Once
// the show's loop had returned, no request ended a run whose close did not
// return: only SIGKILL, which left the lock file; nor one whose box waited,
// its text on no console. A second request before the close was dropped,
// and one whose line the console did not take waited for it for ever.)
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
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
// What a part whose close a stop request cuts short plays.
const char* const kPartIfCut =
    "the part then plays the frames it holds by then, without its index unless that was written already";

// How the show ends: by a stop request, or by Escape.
enum class ShowEndsBy { Signal, Escape };

// The console while the close is held: open, or a full pipe whose reader
// has stopped (a pager left on its first page), which takes nothing more.
enum class Console { Open, StoppedInTheClose };

struct Row {
    const char* what;
    ShowEndsBy show_ends_by;
    std::vector<int> in_the_show;        // back to back: the first ends the show, the rest come as it ends
    std::vector<int> as_shut_down_begins;  // where the shut-down begins, before the close
    int close_seconds;                   // how long the close is held
    std::vector<int> in_the_close;       // the requests sent while it is held, each once the last was noted
    Console console;
    int status;                          // the run's exit status
};

const Row kRows[] = {
    {"SIGTERM in the show, a close that never returns, SIGTERM again", ShowEndsBy::Signal, {SIGTERM}, {}, 600,
     {SIGTERM}, Console::Open, 128 + SIGTERM},
    {"Ctrl+C in the show, a close that never returns, Ctrl+C again", ShowEndsBy::Signal, {SIGINT}, {}, 600, {SIGINT},
     Console::Open, 128 + SIGINT},
    {"Escape, a close that never returns, SIGTERM, then a closed terminal", ShowEndsBy::Escape, {}, {}, 600,
     {SIGTERM, SIGHUP}, Console::Open, 128 + SIGHUP},
    {"SIGTERM in the show, a close that takes 11 s", ShowEndsBy::Signal, {SIGTERM}, {}, 11, {}, Console::Open, 0},
    // A second request before the close: acted on as the close begins. (Of
    // two signals pending at once the lower-numbered comes first: SIGINT,
    // then SIGTERM, however soon after the first the second is sent.)
    {"Ctrl+C then SIGTERM as the show ends, a close that never returns", ShowEndsBy::Signal, {SIGINT, SIGTERM}, {},
     600, {}, Console::Open, 128 + SIGTERM},
    {"SIGTERM in the show, Ctrl+C as the shut-down begins, a close that never returns", ShowEndsBy::Signal,
     {SIGTERM}, {SIGINT}, 600, {}, Console::Open, 128 + SIGINT},
    // The handler's lines cannot be written: left out, the run ends.
    {"SIGTERM in the show, a close that never returns, the console stopped, SIGTERM again", ShowEndsBy::Signal,
     {SIGTERM}, {}, 600, {SIGTERM}, Console::StoppedInTheClose, 128 + SIGTERM},
    {"Escape, a close that never returns, the console stopped, SIGTERM, then a closed terminal", ShowEndsBy::Escape,
     {}, {}, 600, {SIGTERM, SIGHUP}, Console::StoppedInTheClose, 128 + SIGHUP},
};

// The driver's options for a row: the show held at its first progress line
// until its requests came, the shut-down's start held until its own, the
// close held, the console stopped there.
std::vector<std::string> driver_options(const Row& row) {
    // No backstop within the test's wait: the run ends by its own ending,
    // or not at all.
    std::vector<std::string> options = {"--backstop", "600"};
    const size_t before_the_close = row.in_the_show.size() + row.as_shut_down_begins.size();
    if (row.in_the_show.size() > 1) options.insert(options.end(), {"--pause-for", std::to_string(row.in_the_show.size())});
    if (!row.as_shut_down_begins.empty())
        options.insert(options.end(), {"--pause-at", "show ended", "--pause-for", std::to_string(before_the_close)});
    options.insert(options.end(), {"--hold-at", "recording's close", std::to_string(row.close_seconds)});
    if (row.console == Console::StoppedInTheClose)
        options.insert(options.end(), {"--console-stops-at", "recording's close"});
    return options;
}

bool send_all(ProgramRun& run, const std::vector<int>& requests) {
    for (int signal_number : requests)
        if (!run.signal_program(signal_number)) return false;
    return true;
}

TEST(ShutDownStopRequestE2ETest, TheFirstRequestLetsTheShutDownFinishAndTheSecondEndsItAtOnce) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const std::string part = std::string(kTitle) + ".01.avi";
    const std::string finishing = "the run ends once it has finished writing the recording's part " + part +
                                  "; another stop request ends it at once (" + std::string(kPartIfCut) + ")\n";
    using platform::stop_signals::name_of;
    // Said of a second request before the close, naming the first.
    const auto noted_for_later = [](int first) {
        return std::string(", a second stop request: the run still ends as the first one (") + name_of(first) +
               ") asked, and at once should it come to a step that may not end\n";
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        TempDir work, out;
        ProgramRun run(held_debug_recording(display, work.path(), out.file("run.txt"), driver_options(row)));
        // Held at its first progress line: the show records.
        ASSERT_TRUE(run.wait_for_line("Paused at recording progress", 120)) << run.output();

        if (row.show_ends_by == ShowEndsBy::Signal) {
            ASSERT_TRUE(send_all(run, row.in_the_show));
        } else {
            ASSERT_TRUE(run.signal_program(SIGUSR1));
            const std::string show =
                wait_for_window(display, kTitle, [](const Geometry& g) { return g.width == 320; }, 60);
            ASSERT_FALSE(show.empty()) << run.output();
            ASSERT_TRUE(press_until(display, run, show, "Escape", [&run](double seconds) {
                return run.wait_for_line("Held at recording's close", seconds);
            })) << run.output();
        }
        if (!row.as_shut_down_begins.empty()) {
            ASSERT_TRUE(run.wait_for_line("Paused at show ended", 120)) << run.output();
            ASSERT_TRUE(send_all(run, row.as_shut_down_begins));
        }
        // A request after the first, before the close, ends the run as the
        // close begins.
        const std::vector<int> before_the_close = [&row] {
            std::vector<int> all = row.in_the_show;
            all.insert(all.end(), row.as_shut_down_begins.begin(), row.as_shut_down_begins.end());
            return all;
        }();
        const bool ends_as_the_close_begins = before_the_close.size() > 1;
        if (!ends_as_the_close_begins) {
            ASSERT_TRUE(run.wait_for_line("Held at recording's close", 120)) << run.output();
        }
        const unsigned recorded = last_progress_frames(run.output());

        // The first request of the shut-down says what it finishes, and
        // so does the close that a request in the show began, where the
        // console takes it.
        std::vector<int> requests = row.in_the_close;
        const int first = before_the_close.empty() ? requests.front() : before_the_close.front();
        if (row.show_ends_by == ShowEndsBy::Escape) {
            ASSERT_TRUE(run.signal_program(first));
            requests.erase(requests.begin());
        }
        if (row.console == Console::Open && !ends_as_the_close_begins) {
            ASSERT_TRUE(run.wait_for_text(std::string(name_of(first)) + ": " + finishing, 60)) << run.output();
        }
        if (!ends_as_the_close_begins) {
            ASSERT_TRUE(run.wait_for_line("Stop request noted at recording's close", 60)) << run.output();
        }
        auto sent = Clock::now();
        ASSERT_TRUE(send_all(run, requests));
        // A close held for ever ends only by a later request; one held
        // past the backstop, after one request, ends by itself.
        const bool cut = row.status != 0;
        const int status = run.wait(cut ? 60 : row.close_seconds + 60);
        const double took = std::chrono::duration<double>(Clock::now() - sent).count();
        EXPECT_EQ(status, row.status) << run.output();

        const std::string output = run.output();
        if (cut && row.console == Console::Open) {
            const int last = row.status - 128;
            if (ends_as_the_close_begins) {
                EXPECT_NE(output.find(std::string(name_of(last)) + noted_for_later(first)), std::string::npos)
                    << output;
            }
            EXPECT_NE(output.find(std::string(name_of(last)) +
                                  ", a second stop request: the run ends now, before it has finished writing the "
                                  "recording's part " + part + "; " + kPartIfCut + "\n"),
                      std::string::npos)
                << output;
        }
        if (!cut) {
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
        std::printf("[          ] %-90s status %3d, %.2f s after the last request; %u frames play, %u recorded\n",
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

// How many lines of `output` hold `text`.
int lines_with(const std::string& output, const std::string& text) {
    int count = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) count += line.find(text) != std::string::npos;
    return count;
}

// Whether the process has ended (gone, or a zombie nobody reaped yet),
// waiting up to `seconds` for it.
bool wait_until_ended(pid_t process, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const std::string stat = read_file("/proc/" + std::to_string(process) + "/stat");
        const size_t name_end = stat.rfind(')');
        if (stat.empty() || (name_end != std::string::npos && stat.compare(name_end, 3, ") Z") == 0)) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The show shown at 320x180 ends by Escape (pressed until the run takes
// it), and `taken` says the run took it.
bool escape_the_show(const VirtualDisplay& display, ProgramRun& run, const std::function<bool(double)>& taken) {
    if (!run.signal_program(SIGUSR1)) return false;
    const std::string show = wait_for_window(display, kTitle, [](const Geometry& g) { return g.width == 320; }, 60);
    return !show.empty() && press_until(display, run, show, "Escape", taken);
}

// A recording whose close fails (its index cannot be written) fails the
// run in the shut-down: the failure leaves the step it came in, so that a
// second stop request in its exit (held at its end, as a slow exit handler
// holds it) is told as one in the short steps, naming the first, and the
// run ends with the failure's status. (The run ended at once, by the
// second request's signal, saying that it had not finished the close that
// had failed and been reported.)
TEST(ShutDownStopRequestE2ETest, ASecondRequestInTheExitOfAFailureInTheShutDownLeavesItsStatus) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const std::string part = std::string(kTitle) + ".01.avi";
    const struct {
        const char* what;
        ShowEndsBy show_ends_by;  // by Escape, the failure's box waits for the first request
    } rows[] = {
        {"SIGTERM in the show, the close fails, Ctrl+C in the failure's exit", ShowEndsBy::Signal},
        {"Escape, the close fails, SIGTERM closes its box, Ctrl+C in the failure's exit", ShowEndsBy::Escape},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir work, out;
        ProgramRun run(held_debug_recording(
            display, work.path(), out.file("run.txt"),
            {"--index-write-fails", "EIO", "--backstop", "600", "--pause-at", "failure's end", "--pause-for", "2"}));
        ASSERT_TRUE(run.wait_for_line("Paused at recording progress", 120)) << run.output();
        if (row.show_ends_by == ShowEndsBy::Signal) {
            ASSERT_TRUE(run.signal_program(SIGTERM));
        } else {
            ASSERT_TRUE(escape_the_show(display, run, [&](double seconds) {
                return !wait_for_error_box(display, run, seconds, screenshot_path(out.path(), "failed.png")).id.empty();
            })) << run.output();
            ASSERT_TRUE(run.signal_program(SIGTERM));
        }
        ASSERT_TRUE(run.wait_for_line("Paused at failure's end", 120)) << run.output();
        ASSERT_TRUE(run.signal_program(SIGINT));
        EXPECT_EQ(run.wait(60), 1) << run.output();

        const std::string output = run.output();
        EXPECT_EQ(fatal_lines_with(output, "Failed to finish video file " + part + ": Input/output error"), 1)
            << output;
        EXPECT_EQ(lines_with(output, "SIGINT, a second stop request: the run still ends as the first one (SIGTERM) "
                                     "asked, and at once should it come to a step that may not end"),
                  1)
            << output;
        EXPECT_EQ(output.find("before it has finished"), std::string::npos) << output;
        // The part as its last chunk left it.
        expect_parts_play_whole(work.path(), kTitle, false);
        EXPECT_FALSE(fs::exists(work.file(std::string(".") + kTitle + ".avi.lock"))) << "the lock file was left";
    }
}

// A failure's box waits in the shut-down; Ctrl+C (which reaches the box's
// process too) closes it, and SDL at once forks a new process to show the
// box again. That process is held as it starts, where a loaded machine may
// leave a new process for a while, and a second Ctrl+C lands there: the run
// ends at once, by it, saying so once. (Until the box's fork hook had set
// the stop signals to their default, the new process was a copy of the run
// with its handler: it ended the run a second time there, the line twice.)
TEST(ShutDownStopRequestE2ETest, ASecondCtrlCAsABoxsNewProcessStartsEndsTheRunOnce) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    TempDir work, out;
    ProgramRun run(held_debug_recording(display, work.path(), out.file("run.txt"),
                                        {"--index-write-fails", "EIO", "--backstop", "600", "--hold-box-process"}));
    ASSERT_TRUE(run.wait_for_line("Paused at recording progress", 120)) << run.output();
    ASSERT_TRUE(escape_the_show(display, run, [&](double seconds) {
        return !wait_for_error_box(display, run, seconds, screenshot_path(out.path(), "failed.png")).id.empty();
    })) << run.output();

    ASSERT_FALSE(run.signal_program_and_its_children(SIGINT).empty());
    ASSERT_TRUE(run.wait_for_line("Box process held as it starts", 60)) << run.output();
    const std::vector<pid_t> reached = run.signal_program_and_its_children(SIGINT);
    ASSERT_GE(reached.size(), 2u) << "the box's new process was not there\n" << run.output();
    EXPECT_EQ(run.wait(60), 128 + SIGINT) << run.output();
    for (pid_t process : reached) EXPECT_TRUE(wait_until_ended(process, 60)) << "process " << process << " is left";

    const std::string output = run.output();
    EXPECT_EQ(lines_with(output, ": the run ends now"), 1) << output;
    EXPECT_EQ(lines_with(output, "SIGINT, a second stop request: the run ends now, before it has finished with the box "
                                 "\"Error in file "),
              1)
        << output;
    EXPECT_EQ(fatal_lines_with(output, "Failed to finish video file "), 1) << output;
    EXPECT_FALSE(fs::exists(work.file(std::string(".") + kTitle + ".avi.lock"))) << "the lock file was left";
}

}  // namespace
