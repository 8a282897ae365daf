// The stop signals' one owner, in child processes of the test (each takes
// the signals as the program's main does, and may end by one).
#include "support/test_support.h"

#include "platform/stop_signals.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

namespace stop_signals = platform::stop_signals;

void say(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void finish_the_recording() { say("[finish the recording]\n"); }
void remove_the_temporary_files() { say("[remove the temporary files]\n"); }
void ending() { say("[ending]\n"); }

// A signal is only noted where it comes; the next checkpoint ends the run by
// it, after the ending's steps (the last added first, each once), so that
// the process ends as the signal alone would have ended it.
void noted_then_ended_at_a_checkpoint(int signal_number) {
    stop_signals::take();
    stop_signals::add_ending_step(finish_the_recording);
    stop_signals::add_ending_step(remove_the_temporary_files);
    stop_signals::add_ending_step(finish_the_recording);  // there already
    raise(signal_number);
    if (stop_signals::noted() != signal_number) _exit(3);
    say("[noted]\n");
    stop_signals::checkpoint("a loading step");
    _exit(4);
}

TEST(StopSignalsDeathTest, ASignalIsNotedAndTheNextCheckpointEndsTheRunByItAfterTheEndingSteps) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        EXPECT_EXIT(noted_then_ended_at_a_checkpoint(signal_number), ::testing::KilledBySignal(signal_number),
                    "^\\[noted\\]\n\\[remove the temporary files\\]\n\\[finish the recording\\]\n$");
    }
}

// Started under nohup, or as a background job: the signal the run was
// started to ignore stays ignored; the others are still the program's.
void started_ignoring(int ignored) {
    signal(ignored, SIG_IGN);
    stop_signals::take();
    raise(ignored);
    if (stop_signals::noted() != 0) _exit(3);
    const int other = ignored == SIGHUP ? SIGTERM : SIGHUP;
    raise(other);
    _exit(stop_signals::noted() == other ? 0 : 4);
}

TEST(StopSignalsDeathTest, ASignalTheRunWasStartedToIgnoreStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal_number : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal_number);
        EXPECT_EXIT(started_ignoring(signal_number), ::testing::ExitedWithCode(0), "");
    }
}

// A console piped into `head` that has gone: the line is lost, the run goes
// on.
void writes_to_a_pipe_whose_reader_has_gone() {
    stop_signals::take();
    int ends[2];
    if (pipe(ends) != 0) _exit(3);
    close(ends[0]);
    const ssize_t written = write(ends[1], "a line\n", 7);
    _exit(written < 0 && errno == EPIPE && stop_signals::noted() == 0 ? 0 : 4);
}

TEST(StopSignalsDeathTest, SigpipeIsIgnoredAndTheWriteFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(writes_to_a_pipe_whose_reader_has_gone(), ::testing::ExitedWithCode(0), "");
}

// A step that never reaches a checkpoint after the signal: the backstop ends
// the process by the signal, without the ending's steps.
void stuck_after_the_signal() {
    stop_signals::take(1);
    stop_signals::add_ending_step(ending);
    raise(SIGTERM);
    for (;;) pause();
}

TEST(StopSignalsDeathTest, ARunThatReachesNoCheckpointIsEndedByTheBackstop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stuck_after_the_signal(), ::testing::KilledBySignal(SIGTERM), "^$");
}

// A box waits in a process of its own. A signal while it waits ends that
// process, so that the wait returns and the run can end; a box's process
// that starts after the signal ends at once. Either way the box's process
// never runs the ending.
enum class SignalComes { WhileTheBoxWaits, BeforeTheBoxStarts };

void box_waits(SignalComes when) {
    stop_signals::take();
    stop_signals::add_ending_step(ending);
    if (when == SignalComes::BeforeTheBoxStarts) raise(SIGINT);
    int started[2];
    if (pipe(started) != 0) _exit(3);
    stop_signals::BoxWait waiting;
    const pid_t box = fork();
    if (box == 0) {
        stop_signals::box_process_started();
        if (write(started[1], "s", 1) != 1) _exit(5);
        // A box that nobody answers.
        for (;;) pause();
    }
    char byte;
    if (when == SignalComes::WhileTheBoxWaits) {
        if (read(started[0], &byte, 1) != 1) _exit(6);
        raise(SIGINT);
    }
    int status = 0;
    while (waitpid(box, &status, 0) < 0 && errno == EINTR) {
    }
    const bool box_ended = when == SignalComes::WhileTheBoxWaits ? WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL
                                                                 : WIFEXITED(status) && WEXITSTATUS(status) == 1;
    if (!box_ended) _exit(7);
    say("[box gone]\n");
    stop_signals::checkpoint("message box answered");
    _exit(8);
}

TEST(StopSignalsDeathTest, ABoxThatWaitsIsEndedByASignalAndTheRunEndsByIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(box_waits(SignalComes::WhileTheBoxWaits), ::testing::KilledBySignal(SIGINT),
                "^\\[box gone\\]\n\\[ending\\]\n$");
    EXPECT_EXIT(box_waits(SignalComes::BeforeTheBoxStarts), ::testing::KilledBySignal(SIGINT),
                "^\\[box gone\\]\n\\[ending\\]\n$");
}

// A test's pause hook is called at every pause point and checkpoint, before
// the checkpoint looks at the signals.
TEST(StopSignals, PausePointsAndCheckpointsCallTheTestsHookWithTheirNames) {
    std::string places;
    stop_signals::set_pause_hook([&places](const char* where) { places += std::string(where) + ";"; });
    stop_signals::pause_point("setup dialog closed");
    stop_signals::checkpoint("soundtrack decode");
    stop_signals::set_pause_hook(nullptr);
    stop_signals::checkpoint("nobody looks");
    EXPECT_EQ(places, "setup dialog closed;soundtrack decode;");
}

}  // namespace
