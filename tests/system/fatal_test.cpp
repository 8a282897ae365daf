#include "support/test_support.h"

#include "system/fatal.h"

#include "platform/stop_signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <type_traits>

namespace {

TEST(FatalError, CaptionTextAndMessage) {
    int line = 0;
    try {
        line = __LINE__ + 1;
        FATAL_ERROR("Failed to open " << "x.png" << " size " << 12 << " " << 0.5f);
    } catch (const test_support::FatalError& e) {
        EXPECT_EQ(e.report.message, "Failed to open x.png size 12 0.5");
        EXPECT_EQ(e.report.caption, "Error in file tests\\system\\fatal_test.cpp:" + std::to_string(line));
        EXPECT_EQ(e.report.text, e.report.caption + "\n\n" + e.report.message);
        return;
    }
    FAIL() << "no fatal error";
}

TEST(FatalError, AssertQuotesTheConditionVerbatim) {
    int* pointer = nullptr;
    EXPECT_FATAL(FATAL_ASSERT(pointer != nullptr), "Failed assert pointer != nullptr");
    FATAL_ASSERT(1 + 1 == 2);  // true: nothing happens
    EXPECT_FATAL(FATAL_ASSERT(std::is_same<int, long>::value),
                 "Failed assert std::is_same<int, long>::value");
    char buffer[] = "3x";
    int samples = 0;
    EXPECT_FATAL(FATAL_ASSERT(2 == sscanf( buffer, "%ix", &samples )),
                 "Failed assert 2 == sscanf( buffer, \"%ix\", &samples )");
    int chans = 1;
    EXPECT_FATAL(FATAL_ASSERT_EQ(chans, 2), "Failed assert chans == 2\n chans is 1\n 2 is 2");
}

}  // namespace

namespace {

// The default ending, in a child process: the window is put back first, then
// the exit hooks run (a recording is finished before the box, which nobody
// may answer), then the box, then the timestamped console line, and the
// process exits with status 1.
void fail_with_default_ending() {
    dup2(2, 1);  // the death test sees standard error only
    fatal::reset_handler();
    fatal::set_window_restore_hook([] { std::fprintf(stderr, "[restore]\n"); });
    platform::set_message_box_handler(
        [](const std::string& caption, const std::string& text, platform::MessageBoxKind kind) {
            std::fprintf(stderr, "[box %s|%s|%d]\n", caption.c_str(), text.c_str(),
                         kind == platform::MessageBoxKind::Plain);
            return platform::MessageBoxAnswer::Ok;
        });
    fatal::add_exit_hook([] { std::fprintf(stderr, "[exit hook]\n"); });
    FATAL_ERROR("Unknown " << "scene set!");
}

TEST(FatalErrorDeathTest, DefaultEndingShowsTheBoxPrintsAndExitsWithOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fail_with_default_ending(), ::testing::ExitedWithCode(1),
                "^\\[restore\\]\n"
                "\\[exit hook\\]\n"
                "\\[box Error in file tests\\\\system\\\\fatal_test\\.cpp:[0-9]+\\|"
                "Error in file tests\\\\system\\\\fatal_test\\.cpp:[0-9]+\n\nUnknown scene set!\\|1\\]\n"
                "ERROR: [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3} Unknown scene set!\n$");
}

}  // namespace

namespace {

// A run ended while its box waits (nobody there to answer it: a script's
// `timeout`, Ctrl+C, a hang-up, a display torn down at a deadline) still
// prints the console line that says why, and ends as it would have: by the
// signal, or with status 1. The line is printed once, by the run's process
// alone; an answered box prints it after the box. A box left unanswered
// says first what it said (the site of the failure).
struct LeftBox {
    const char* what;
    void (*while_box_waits)();  // in place of a person's answer; returning answers the box
    bool hang_ups_ignored;      // started under nohup
    int ending_signal;          // 0: status 1
    bool unanswered;            // the box's text goes to the console before the line
    const char* after_line;     // what the output holds after the fatal line
};

#define TIMESTAMP_PATTERN "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}"

void terminated() { raise(SIGTERM); }
void interrupted() { raise(SIGINT); }
void hung_up() { raise(SIGHUP); }
void display_gone() { fatal::end_at_once("Lost the connection to the display :9: the X server went away or closed it"); }

// Ctrl+C in a terminal reaches the whole process group: the box's process,
// forked from the run and sharing its console, as well as the run.
void interrupted_with_the_box_process() {
    const pid_t box = fork();
    if (box == 0) {
        raise(SIGINT);
        _exit(0);
    }
    int status = 0;
    waitpid(box, &status, 0);
    raise(SIGINT);
}

void answered_then_terminated() {
    fatal::add_exit_hook([] { raise(SIGTERM); });
}

// The box is answered, and the display goes just after the run took its
// line to print it: the thread that meets the lost connection waits for the
// line, however long the run takes to print it, instead of ending the
// process first. Either of them may end the run.
void answered_as_the_display_goes() {
    fatal::set_line_taken_hook([] {
        std::thread(display_gone).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
}

const LeftBox kLeftBoxes[] = {
    {"SIGTERM", terminated, false, SIGTERM, true, ""},
    {"SIGINT", interrupted, false, SIGINT, true, ""},
    {"SIGHUP", hung_up, false, SIGHUP, true, ""},
    {"the display gone", display_gone, false, 0, true,
     "ERROR: " TIMESTAMP_PATTERN " Lost the connection to the display :9: the X server went away or closed it\n"},
    {"SIGINT to the box's process as well", interrupted_with_the_box_process, false, SIGINT, true, ""},
    {"SIGHUP under nohup", hung_up, true, 0, false, ""},
    {"answered, then SIGTERM as the run ends", answered_then_terminated, false, SIGTERM, false, ""},
    {"answered as the display goes", answered_as_the_display_goes, false, 0, false,
     "(ERROR: " TIMESTAMP_PATTERN " Lost the connection to the display :9: the X server went away or closed it\n)?"},
};

#define SITE_PATTERN "Error in file tests\\\\system\\\\fatal_test\\.cpp:[0-9]+"

void fail_and_leave_the_box(const LeftBox& left) {
    dup2(2, 1);  // the death test sees standard error only
    if (left.hang_ups_ignored) signal(SIGHUP, SIG_IGN);
    // As the program does on the first line of main.
    platform::stop_signals::take();
    fatal::reset_handler();
    fatal::set_window_restore_hook(nullptr);
    platform::set_message_box_handler([&left](const std::string&, const std::string&, platform::MessageBoxKind) {
        std::fprintf(stderr, "[box]\n");
        left.while_box_waits();
        return platform::MessageBoxAnswer::Ok;
    });
    FATAL_ERROR("Failed to find data/x.png: " << "not in the data file data.tlx");
}

TEST(FatalErrorDeathTest, ARunEndedWhileItsBoxWaitsPrintsItsLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const LeftBox& left : kLeftBoxes) {
        SCOPED_TRACE(left.what);
        const int ending_signal = left.ending_signal;
        EXPECT_EXIT(fail_and_leave_the_box(left),
                    [ending_signal](int status) {
                        return ending_signal ? WIFSIGNALED(status) && WTERMSIG(status) == ending_signal
                                             : WIFEXITED(status) && WEXITSTATUS(status) == 1;
                    },
                    std::string("^\\[box\\]\n") +
                        (left.unanswered ? TIMESTAMP_PATTERN " Message box \"" SITE_PATTERN
                                                             "\" went unanswered: the run ended while it waited; its "
                                                             "text:\n" SITE_PATTERN
                                                             "\n\nFailed to find data/x\\.png: not in the data file "
                                                             "data\\.tlx\n"
                                         : "") +
                        "ERROR: " TIMESTAMP_PATTERN " Failed to find data/x\\.png: not in the data file data\\.tlx\n" +
                        left.after_line + "$");
    }
}

}  // namespace
