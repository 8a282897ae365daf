#include "platform/stop_signals.h"

#include <SDL.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <new>
#include <vector>

namespace platform {
namespace stop_signals {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCount = static_cast<int>(std::size(kStopSignals));

volatile sig_atomic_t noted_signal = 0;
// Which of kStopSignals the program took (not those it was started to
// ignore).
bool taken[kCount] = {};
bool took = false;
unsigned backstop_after = kBackstopSeconds;
volatile sig_atomic_t in_box_process = 0;
volatile sig_atomic_t ends_by_itself = 0;

// The ending steps that the backstop runs too, in the order added: a
// handler reads them while the run may be adding one.
constexpr int kMostBackstopSteps = 4;
std::atomic<EndingStep> backstop_steps[kMostBackstopSteps];
std::atomic<int> backstop_step_count{0};

// Shared with a box's process (a page mapped shared before any fork): the
// box's process writes its id there, the handler reads it. Each side writes
// first and reads second, so that of a signal noted just as a box's process
// starts, one side sees the other: the handler ends the process, or the
// process ends itself.
struct SharedWithBox {
    std::atomic<pid_t> box{0};  // a box's process while a box waits
    std::atomic<int> stop{0};   // a stop signal was noted
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "shared between processes and taken in a signal handler");
SharedWithBox* shared = nullptr;

std::vector<EndingStep>& ending_steps() {
    static std::vector<EndingStep> steps;
    return steps;
}

std::function<void(const char*)>& pause_hook() {
    static std::function<void(const char*)> hook;
    return hook;
}

void set_action(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // One handler at a time: the first signal is the one noted.
    for (int stop_signal : kStopSignals) sigaddset(&action.sa_mask, stop_signal);
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

// Async-signal-safe: ends the process as the signal alone would have.
[[noreturn]] void end_by_default_action(int signal_number) {
    set_action(signal_number, SIG_DFL, 0);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    // A signal whose default action does not end the process.
    _exit(128 + signal_number);
}

void note(int signal_number) {
    const int saved_errno = errno;
    if (noted_signal == 0) {
        noted_signal = signal_number;
        if (!ends_by_itself) alarm(backstop_after);
    }
    if (shared) {
        shared->stop.store(1);
        const pid_t box = shared->box.load();
        if (box > 0) kill(box, SIGKILL);
    }
    errno = saved_errno;
}

// The run did not end in time after a signal: it ends now, by that signal,
// with only the ending steps that must not be lost even then.
void backstop(int) {
    if (!in_box_process)
        for (int i = backstop_step_count.load() - 1; i >= 0; --i) backstop_steps[i].load()();
    end_by_default_action(noted_signal != 0 ? noted_signal : SIGTERM);
}

}  // namespace

void take(unsigned backstop_seconds) {
    if (took) return;
    took = true;
    backstop_after = backstop_seconds;
    // Before SDL starts: it would otherwise take SIGTERM and SIGINT and turn
    // them into a request to quit on a queue that only the show reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    void* page = mmap(nullptr, sizeof(SharedWithBox), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) shared = new (page) SharedWithBox;
    set_action(SIGALRM, backstop, 0);
    std::signal(SIGPIPE, SIG_IGN);
    for (int i = 0; i < kCount; ++i) {
        struct sigaction current {};
        if (sigaction(kStopSignals[i], nullptr, &current) != 0) continue;
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        // Interrupted reads and waits go on; the step after them looks at
        // what was noted.
        set_action(kStopSignals[i], note, SA_RESTART);
        taken[i] = true;
    }
}

int noted() { return noted_signal; }

void add_ending_step(EndingStep step, AtTheBackstop at_the_backstop) {
    auto& steps = ending_steps();
    if (!step || std::find(steps.begin(), steps.end(), step) != steps.end()) return;
    steps.push_back(step);
    const int count = backstop_step_count.load();
    if (at_the_backstop == AtTheBackstop::RunsToo && count < kMostBackstopSteps) {
        backstop_steps[count] = step;
        backstop_step_count = count + 1;
    }
}

void end_run_by(int signal_number) {
    if (!in_box_process) {
        auto& steps = ending_steps();
        while (!steps.empty()) {
            const EndingStep step = steps.back();
            steps.pop_back();
            step();
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    end_by_default_action(signal_number);
}

void checkpoint(const char* where) {
    pause_point(where);
    if (ends_by_itself) return;
    if (const int signal_number = noted_signal) end_run_by(signal_number);
}

void run_ends_by_itself() {
    // First the mark, then the alarm: a signal between the two arms one that
    // is disarmed here, one after them arms none.
    ends_by_itself = 1;
    alarm(0);
}

const char* name_of(int signal_number) {
    switch (signal_number) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a stop signal";
    }
}

void pause_point(const char* where) {
    if (pause_hook()) pause_hook()(where);
}

BoxWait::BoxWait() {
    if (shared) shared->box.store(0);
}

BoxWait::~BoxWait() {
    if (shared) shared->box.store(0);
}

void box_process_started() {
    in_box_process = 1;
    for (int i = 0; i < kCount; ++i)
        if (taken[i]) set_action(kStopSignals[i], SIG_DFL, 0);
    if (!shared) return;
    shared->box.store(getpid());
    if (shared->stop.load()) _exit(1);
}

void set_pause_hook(std::function<void(const char* where)> hook) { pause_hook() = std::move(hook); }

void reset_for_tests() {
    alarm(0);
    noted_signal = 0;
    ends_by_itself = 0;
    ending_steps().clear();
    backstop_step_count = 0;
    if (shared) {
        shared->box.store(0);
        shared->stop.store(0);
    }
}

}  // namespace stop_signals
}  // namespace platform
