// The stop signals' one owner, in child processes of the test (each takes
// the signals as the program's main does, and may end by one).
#include "support/test_support.h"

#include <gmock/gmock.h>

#include "platform/stop_signals.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

namespace {

namespace stop_signals = platform::stop_signals;

// `text` as a regular expression that matches it alone (gtest's simple
// syntax: only the characters it treats specially are escaped).
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\.*+?^$()[]{}|").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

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

// Async-signal-safe, for a step that the backstop runs.
void say_at_the_backstop() {
    const char text[] = "[a failure's line]\n";
    if (write(STDERR_FILENO, text, sizeof text - 1) < 0) _exit(9);
}

// A step that never reaches a checkpoint after the signal: the backstop ends
// the process by the signal, with only the ending's steps that must not be
// lost even then.
void stuck_after_the_signal() {
    stop_signals::take(1);
    stop_signals::add_ending_step(say_at_the_backstop, stop_signals::AtOnce::RunsToo);
    stop_signals::add_ending_step(ending);
    raise(SIGTERM);
    for (;;) pause();
}

TEST(StopSignalsDeathTest, ARunThatReachesNoCheckpointIsEndedByTheBackstop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stuck_after_the_signal(), ::testing::KilledBySignal(SIGTERM), "^\\[a failure's line\\]\n$");
}

// Once the run ends by itself (the show's loop has returned), a signal,
// whether it came before or comes after, leaves no backstop armed, and a
// checkpoint lets the run go on: what it does then (a recording's close)
// takes the time it takes, and the run ends as it would have.
enum class SignalCame { Before, After };

void ends_by_itself(SignalCame when) {
    stop_signals::take(1);
    stop_signals::add_ending_step(ending);
    if (when == SignalCame::Before) raise(SIGTERM);
    stop_signals::run_ends_by_itself();
    if (when == SignalCame::After) raise(SIGHUP);
    if (stop_signals::noted() == 0) _exit(3);
    // What is left of an alarm: none.
    if (alarm(0) != 0) _exit(4);
    stop_signals::checkpoint("message box answered");
    say("[went on]\n");
    _exit(0);
}

TEST(StopSignalsDeathTest, OnceTheRunEndsByItselfNoBackstopIsArmedAndCheckpointsLetItGoOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (SignalCame when : {SignalCame::Before, SignalCame::After}) {
        SCOPED_TRACE(when == SignalCame::Before ? "signal before" : "signal after");
        EXPECT_EXIT(ends_by_itself(when), ::testing::ExitedWithCode(0), "^\\[went on\\]\n$");
    }
}

// The shut-down finishes what it does after one stop request, and says so;
// a second one ends the run at once, by its signal, from the handler: with
// the steps marked for an ending at once (a box's text, the lock file's
// removal), without the others (which may wait on the very step that does
// not return), and without finishing the step.
enum class FirstRequest { InTheShow, InTheShutDown, None };

struct RequestCase {
    const char* name;
    FirstRequest first;
    bool names_a_step;
};

void lock_file_removed() { say("[lock file removed]\n"); }

void say_at_once() {
    const char text[] = "[the box's text]\n";
    if (write(STDOUT_FILENO, text, sizeof text - 1) < 0) _exit(9);
}

void shut_down_with_requests(const RequestCase& c) {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the console, where the death test reads
    stop_signals::take(1);
    stop_signals::add_ending_step(ending);
    stop_signals::add_ending_step(say_at_once, stop_signals::AtOnce::RunsToo);
    stop_signals::add_ending_step(lock_file_removed, stop_signals::AtOnce::Only);
    if (c.first == FirstRequest::InTheShow) raise(SIGTERM);
    stop_signals::run_ends_by_itself();
    {
        std::optional<stop_signals::Finishing> step;
        if (c.names_a_step) step.emplace("writing the recording's part x.01.avi", "the part then plays without its index");
        if (c.first == FirstRequest::InTheShutDown) raise(SIGTERM);
        // The checkpoints of the shut-down let it go on; no backstop comes.
        stop_signals::checkpoint("message box answered");
        if (alarm(0) != 0) _exit(3);
        say("[went on]\n");
        if (c.first != FirstRequest::None) raise(SIGINT);
    }
    say("[finished]\n");
    _exit(0);
}

TEST(StopSignalsDeathTest, ASecondStopRequestEndsTheShutDownAtOnceWithOnlyTheStepsSafeThere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string step_said =
        "SIGTERM: the run ends once it has finished writing the recording's part x.01.avi; another stop request ends "
        "it at once (the part then plays without its index)\n";
    const std::string ended_said =
        "SIGINT, a second stop request: the run ends now, before it has finished writing the recording's part "
        "x.01.avi; the part then plays without its index\n";
    const RequestCase cases[] = {
        {"first request in the show", FirstRequest::InTheShow, true},
        {"first request in the shut-down", FirstRequest::InTheShutDown, true},
        {"no step named", FirstRequest::InTheShutDown, false},
        {"no request", FirstRequest::None, true},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.first == FirstRequest::None) {
            EXPECT_EXIT(shut_down_with_requests(c), ::testing::ExitedWithCode(0), "^\\[went on\\]\n\\[finished\\]\n$");
            continue;
        }
        const std::string told = c.names_a_step ? step_said
                                                : "SIGTERM: the run ends once it has finished its shut-down; another "
                                                  "stop request ends it at once\n";
        const std::string ended = c.names_a_step
                                      ? ended_said
                                      : "SIGINT, a second stop request: the run ends now, before it has finished its "
                                        "shut-down\n";
        // The line after the timestamp; then the steps at once, the last
        // added first, and nothing of the ending at a checkpoint.
        EXPECT_EXIT(shut_down_with_requests(c), ::testing::KilledBySignal(SIGINT),
                    ::testing::MatchesRegex("[-0-9: ]{24}" + escaped(told) + "\\[went on\\]\n[-0-9: ]{24}" +
                                            escaped(ended) + "\\[lock file removed\\]\n\\[the box's text\\]\n"));
    }
}

// The steps of an ending at once run the one added last first, a step
// added again counting as added then: the box's text that a failure's box
// held comes before the failure's line, though a box before it had added
// the step first.
void say_the_failures_line() {
    const char text[] = "[the failure's line]\n";
    if (write(STDERR_FILENO, text, sizeof text - 1) < 0) _exit(9);
}

// Once, as the program's pending texts are written.
void say_the_boxs_text() {
    static volatile sig_atomic_t said = 0;
    if (said) return;
    said = 1;
    const char text[] = "[the box's text]\n";
    if (write(STDERR_FILENO, text, sizeof text - 1) < 0) _exit(9);
}

void backstop_after_a_step_added_again() {
    stop_signals::take(1);
    stop_signals::add_ending_step(say_the_boxs_text, stop_signals::AtOnce::RunsToo);  // an earlier box
    stop_signals::add_ending_step(say_the_failures_line, stop_signals::AtOnce::RunsToo);
    stop_signals::add_ending_step(say_the_boxs_text, stop_signals::AtOnce::RunsToo);  // the failure's box
    stop_signals::add_ending_step(lock_file_removed, stop_signals::AtOnce::Only);
    raise(SIGTERM);
    for (;;) pause();
}

TEST(StopSignalsDeathTest, TheStepsOfAnEndingAtOnceRunTheLastAddedFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(backstop_after_a_step_added_again(), ::testing::KilledBySignal(SIGTERM),
                "^\\[lock file removed\\]\n\\[the box's text\\]\n\\[the failure's line\\]\n$");
}

// A step for the endings at once only is no step of the ending at a
// checkpoint: what it does there (a lock file let go before the recording
// it guards is finished) is left to the run's own parts.
void ended_at_a_checkpoint_with_a_step_for_the_endings_at_once() {
    stop_signals::take();
    stop_signals::add_ending_step(lock_file_removed, stop_signals::AtOnce::Only);
    stop_signals::add_ending_step(ending);
    raise(SIGHUP);
    stop_signals::checkpoint("a loading step");
    _exit(4);
}

TEST(StopSignalsDeathTest, AStepForTheEndingsAtOnceOnlyIsNoStepOfTheEndingAtACheckpoint) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ended_at_a_checkpoint_with_a_step_for_the_endings_at_once(), ::testing::KilledBySignal(SIGHUP),
                "^\\[ending\\]\n$");
}

// A box waits in a process of its own. A signal while it waits ends that
// process, so that the wait returns and the run can end; a box's process
// that starts after the signal ends at once. Either way the box's process
// never runs the ending. A box's process that is not ended is given up on
// after a while, with a message, so that the test fails rather than waits.
enum class SignalComes { WhileTheBoxWaits, BeforeTheBoxStarts };

// Waits for the box's process to end, for at most `seconds`.
bool box_ended(pid_t box, int* status, int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        const pid_t ended = waitpid(box, status, WNOHANG);
        if (ended == box) return true;
        if (ended < 0 && errno != EINTR) return false;
        usleep(10000);
    }
    return false;
}

void box_waits(SignalComes when) {
    // The backstop later than the wait for the box, so that a box left
    // waiting is named rather than cut off by it.
    stop_signals::take(60);
    stop_signals::add_ending_step(ending);
    if (when == SignalComes::BeforeTheBoxStarts) raise(SIGINT);
    int started[2];
    if (pipe(started) != 0) _exit(3);
    stop_signals::BoxWait waiting;
    const pid_t box = fork();
    if (box == 0) {
        // The box holds nothing of the test's (its death test's pipe would
        // keep the test waiting), and goes with the process that shows it.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != started[1]) close(fd);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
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
    if (!box_ended(box, &status, 20)) {
        say("[the box's process was not ended]\n");
        kill(box, SIGKILL);
        _exit(7);
    }
    const bool ended_so = when == SignalComes::WhileTheBoxWaits ? WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL
                                                                : WIFEXITED(status) && WEXITSTATUS(status) == 1;
    if (!ended_so) _exit(8);
    say("[box gone]\n");
    stop_signals::checkpoint("message box answered");
    _exit(9);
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
