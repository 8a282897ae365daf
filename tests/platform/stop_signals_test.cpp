// The stop signals' one owner, in child processes of the test (each takes
// the signals as the program's main does, and may end by one).
#include "support/test_support.h"

#include <gmock/gmock.h>

#include "platform/stop_signals.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
// the process by the signal, saying why, with only the ending's steps that
// must not be lost even then.
void stuck_after_the_signal() {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the console, where the death test reads
    stop_signals::take(1);
    stop_signals::add_ending_step(say_at_the_backstop, stop_signals::AtOnce::RunsToo);
    stop_signals::add_ending_step(ending);
    raise(SIGTERM);
    for (;;) pause();
}

TEST(StopSignalsDeathTest, ARunThatReachesNoCheckpointIsEndedByTheBackstop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stuck_after_the_signal(), ::testing::KilledBySignal(SIGTERM),
                ::testing::MatchesRegex("^[-0-9: ]{24}" +
                                        escaped("SIGTERM: the run did not end within 1 s of the stop request; it "
                                                "ends now\n[a failure's line]\n") +
                                        "$"));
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

// The shut-down finishes what it does after one stop request, and says so.
// A second one ends the run at once, by its signal, from the handler, in a
// step that may not end (a recording's close): with the steps marked for an
// ending at once (a box's text, the lock file's removal), without the
// others (which may wait on the very step that does not return), and
// without finishing the step. One that comes before such a step (as the
// show ends, or in the short steps of the shut-down) is said when it comes,
// naming the first, and acted on as the step begins; one in short steps
// that then hang is left to the backstop, which says so.
enum class Moment { InTheShow, InTheShortSteps, AsTheStepBegins, InTheStep };

struct Request {
    Moment moment;
    int signal_number;
};

struct RequestCase {
    const char* name;
    std::vector<Request> requests;
    bool short_steps_hang;
    std::vector<std::string> said;  // the console, in order: lines of the run ("[...]"), or of the handler
    int killed_by;                  // 0: the run ends by itself
};

void lock_file_removed() { say("[lock file removed]\n"); }

void say_at_once() {
    const char text[] = "[the box's text]\n";
    if (write(STDOUT_FILENO, text, sizeof text - 1) < 0) _exit(9);
}

void raise_at(const RequestCase& c, Moment moment) {
    for (const Request& request : c.requests)
        if (request.moment == moment) raise(request.signal_number);
}

void shut_down_with_requests(const RequestCase& c) {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the console, where the death test reads
    stop_signals::take(1);
    stop_signals::add_ending_step(ending);
    stop_signals::add_ending_step(say_at_once, stop_signals::AtOnce::RunsToo);
    stop_signals::add_ending_step(lock_file_removed, stop_signals::AtOnce::Only);
    raise_at(c, Moment::InTheShow);
    stop_signals::run_ends_by_itself();
    say("[short steps]\n");
    raise_at(c, Moment::InTheShortSteps);
    if (c.short_steps_hang)
        for (;;) pause();
    {
        stop_signals::Finishing step("writing the recording's part x.01.avi", "the part plays every frame written");
        raise_at(c, Moment::AsTheStepBegins);
        // The checkpoints of the shut-down let it go on; no backstop comes.
        stop_signals::checkpoint("message box answered");
        if (alarm(0) != 0) _exit(3);
        say("[went on]\n");
        raise_at(c, Moment::InTheStep);
    }
    say("[finished]\n");
    _exit(0);
}

// `said` as a regular expression, a handler's line after its timestamp.
std::string console_of(const std::vector<std::string>& said) {
    std::string pattern;
    for (const std::string& line : said) pattern += (line[0] == '[' ? "" : "[-0-9: ]{24}") + escaped(line + "\n");
    return pattern;
}

TEST(StopSignalsDeathTest, ASecondStopRequestEndsAStepThatMayNotEndAtOnceWithOnlyTheStepsSafeThere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string told_step =
        "SIGTERM: the run ends once it has finished writing the recording's part x.01.avi; another stop request ends "
        "it at once (the part plays every frame written)";
    const std::string told_shut_down = "SIGTERM: the run ends once it has finished its shut-down";
    const std::string later =
        "SIGINT, a second stop request: the run still ends as the first one (SIGTERM) asked, and at once should it "
        "come to a step that may not end";
    const std::string backstop =
        "SIGINT: the shut-down did not end within the 1 s it had after a second stop request; the run ends now";
    const std::string ended =
        "SIGINT, a second stop request: the run ends now, before it has finished writing the recording's part "
        "x.01.avi; the part plays every frame written";
    const std::vector<std::string> at_once = {"[lock file removed]", "[the box's text]"};
    const auto then = [](std::vector<std::string> said, const std::vector<std::string>& more) {
        said.insert(said.end(), more.begin(), more.end());
        return said;
    };
    const RequestCase cases[] = {
        {"no request", {}, false, {"[short steps]", "[went on]", "[finished]"}, 0},
        {"one in the show", {{Moment::InTheShow, SIGTERM}}, false,
         {"[short steps]", told_step, "[went on]", "[finished]"}, 0},
        {"one in the show, another in the step",
         {{Moment::InTheShow, SIGTERM}, {Moment::InTheStep, SIGINT}}, false,
         then({"[short steps]", told_step, "[went on]", ended}, at_once), SIGINT},
        {"both in the step", {{Moment::AsTheStepBegins, SIGTERM}, {Moment::InTheStep, SIGINT}}, false,
         then({"[short steps]", told_step, "[went on]", ended}, at_once), SIGINT},
        {"one in the short steps, another in the step",
         {{Moment::InTheShortSteps, SIGTERM}, {Moment::InTheStep, SIGINT}}, false,
         then({"[short steps]", told_shut_down, told_step, "[went on]", ended}, at_once), SIGINT},
        {"both as the show ends", {{Moment::InTheShow, SIGTERM}, {Moment::InTheShow, SIGINT}}, false,
         then({later, "[short steps]", ended}, at_once), SIGINT},
        {"one in the show, another in the short steps",
         {{Moment::InTheShow, SIGTERM}, {Moment::InTheShortSteps, SIGINT}}, false,
         then({"[short steps]", later, ended}, at_once), SIGINT},
        // The backstop's ending: its line and the steps at once, nothing said
        // of a step.
        {"one in the show, another in short steps that hang",
         {{Moment::InTheShow, SIGTERM}, {Moment::InTheShortSteps, SIGINT}}, true,
         then({"[short steps]", later, backstop}, at_once), SIGINT},
        {"both as the show ends, then short steps that hang",
         {{Moment::InTheShow, SIGTERM}, {Moment::InTheShow, SIGINT}}, true,
         then({later, "[short steps]", backstop}, at_once), SIGINT},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string console = "^" + console_of(c.said) + "$";
        if (c.killed_by == 0)
            EXPECT_EXIT(shut_down_with_requests(c), ::testing::ExitedWithCode(0), ::testing::MatchesRegex(console));
        else
            EXPECT_EXIT(shut_down_with_requests(c), ::testing::KilledBySignal(c.killed_by),
                        ::testing::MatchesRegex(console));
    }
}

// A failure in a step that may not end (a recording's close that fails)
// never returns to it, nor to the steps around it: it leaves them all, and
// a second request in the failure's own steps (its exit) is one of the
// short steps, said and noted, and the run ends as the failure ends it.
void fails_in_a_step_that_may_not_end() {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the console, where the death test reads
    stop_signals::take(60);
    stop_signals::run_ends_by_itself();
    const stop_signals::Finishing save("saving the sync tracks", "");
    const stop_signals::Finishing close("writing the recording's part x.01.avi", "");
    raise(SIGTERM);
    stop_signals::leave_every_finishing_step();  // as the failure does
    raise(SIGINT);
    say("[the failure's exit]\n");
    _exit(1);
}

TEST(StopSignalsDeathTest, AFailureLeavesTheStepsThatMayNotEndItCameIn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fails_in_a_step_that_may_not_end(), ::testing::ExitedWithCode(1),
                ::testing::MatchesRegex(console_of(
                    {"SIGTERM: the run ends once it has finished writing the recording's part x.01.avi; another stop "
                     "request ends it at once",
                     "SIGINT, a second stop request: the run still ends as the first one (SIGTERM) asked, and at once "
                     "should it come to a step that may not end",
                     "[the failure's exit]"})));
}

// What a cut leaves only at times (a file the step was writing, left
// unfinished) is said by the request that ends the step while it is so,
// and only then; the first request's line names it among what the next
// may leave.
std::atomic<int> files_left{0};

void cut_with_files_left(int count) {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the console, where the death test reads
    stop_signals::take(1);
    stop_signals::run_ends_by_itself();
    stop_signals::Finishing step("saving the sync tracks", "each track file then holds its old keys or its new ones",
                                 {"a file the save was writing is left beside its track's", &files_left});
    raise(SIGTERM);
    say("[went on]\n");
    files_left = count;
    raise(SIGINT);
    _exit(4);
}

TEST(StopSignalsDeathTest, WhatACutLeavesOnlyAtTimesIsSaidOnlyWhileItIsSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string told =
        "SIGTERM: the run ends once it has finished saving the sync tracks; another stop request ends it at once "
        "(each track file then holds its old keys or its new ones; a file the save was writing is left beside its "
        "track's)";
    const std::string ended =
        "SIGINT, a second stop request: the run ends now, before it has finished saving the sync tracks; each track "
        "file then holds its old keys or its new ones";
    const struct {
        int count;
        std::string ended;
    } cases[] = {
        {0, ended},
        {1, ended + "; a file the save was writing is left beside its track's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EXIT(cut_with_files_left(c.count), ::testing::KilledBySignal(SIGINT),
                    ::testing::MatchesRegex("^" + console_of({told, "[went on]", c.ended}) + "$"));
    }
}

// A console that takes nothing (a pipe whose reader stopped) keeps no
// handler waiting: its lines are left out and the ending at once goes on.
// (A watch ends the test's process should a handler wait.)
void lock_file_removed_on_stderr() {
    const char text[] = "[lock file removed]\n";
    if (write(STDERR_FILENO, text, sizeof text - 1) < 0) _exit(9);
}

void shut_down_with_a_stopped_console() {
    std::thread([] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::this_thread::sleep_for(std::chrono::seconds(20));
        say("[a handler waited]\n");
        _exit(5);
    }).detach();
    int console[2];
    if (pipe2(console, O_NONBLOCK) != 0) _exit(3);
    static const char fill[4096] = {};
    while (write(console[1], fill, sizeof fill) > 0) {
    }
    fcntl(console[1], F_SETFL, 0);
    dup2(console[1], STDOUT_FILENO);
    stop_signals::take(1);
    stop_signals::add_ending_step(lock_file_removed_on_stderr, stop_signals::AtOnce::Only);
    stop_signals::run_ends_by_itself();
    stop_signals::Finishing step("writing the recording's part x.01.avi", "");
    raise(SIGTERM);
    say("[went on]\n");
    raise(SIGINT);
    _exit(4);
}

TEST(StopSignalsDeathTest, AConsoleThatTakesNothingKeepsNoHandlerWaiting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(shut_down_with_a_stopped_console(), ::testing::KilledBySignal(SIGINT),
                "^\\[went on\\]\n\\[lock file removed\\]\n$");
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
