#include "platform/stop_signals.h"

#include <SDL.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "platform/console.h"
#include "platform/log.h"

namespace platform {
namespace stop_signals {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCount = static_cast<int>(std::size(kStopSignals));

volatile sig_atomic_t noted_signal = 0;  // the first stop request
volatile sig_atomic_t request_count = 0;
// The signal of the latest request after the first that came outside a
// step that may not end, which such a step then acts on; 0 for none.
volatile sig_atomic_t later_request = 0;
// The signal that armed the backstop, which it then ends the run by.
volatile sig_atomic_t backstop_signal = 0;
// Which of kStopSignals the program took (not those it was started to
// ignore).
bool taken[kCount] = {};
bool took = false;
unsigned backstop_after = kBackstopSeconds;
volatile sig_atomic_t in_box_process = 0;
volatile sig_atomic_t ends_by_itself = 0;

// The ending steps of the endings at once, in the order added (a step
// added again comes again, later: it runs before those added since it came
// first): a handler reads them while the run may be adding one.
constexpr int kMostStepsAtOnce = 16;
std::atomic<EndingStep> steps_at_once[kMostStepsAtOnce];
std::atomic<int> steps_at_once_count{0};

// What the shut-down is finishing (`Finishing`), innermost last: texts a
// handler reads, written before the depth that shows them.
struct FinishingText {
    char what[512];
    char if_cut[256];
    char if_cut_while[256];  // said while *while_count > 0 (`LeftWhile`)
    std::atomic<const std::atomic<int>*> while_count{nullptr};
    std::atomic<int> told{0};  // the console was told that the run finishes it
};
constexpr int kMostFinishing = 4;
FinishingText finishing_texts[kMostFinishing];
std::atomic<int> finishing_depth{0};
// Whether the console was told that the run finishes its shut-down (a
// request outside the steps that may not end).
std::atomic<int> told_shut_down{0};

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
    // Never destroyed: a thread of the run's (the sync tracks' saver) may
    // pass a pause point while the process exits after a failure.
    static auto* hook = new std::function<void(const char*)>;
    return *hook;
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

// Async-signal-safe: ends the process as the signal alone would have, once
// the console has taken at once what it holds of the run's lines.
[[noreturn]] void end_by_default_action(int signal_number) {
    console::end_at_once();
    set_action(signal_number, SIG_DFL, 0);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    // A signal whose default action does not end the process.
    _exit(128 + signal_number);
}

// A console line composed in a handler: no allocation, no stdio.
class HandlerLine {
public:
    HandlerLine() {
        char stamp[kTimestampBytes];
        timestamp_now_in_handler(stamp);
        add(stamp);
        add(" ");
    }
    HandlerLine& add(const char* text) {
        while (*text && size_ < sizeof text_) text_[size_++] = *text++;
        return *this;
    }
    HandlerLine& add(unsigned number) {
        char digits[16];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0 && count < static_cast<int>(sizeof digits));
        while (count > 0 && size_ < sizeof text_) text_[size_++] = digits[--count];
        return *this;
    }
    // To the console behind the run's lines, as far as it takes them at
    // once: a handler never waits for it.
    void write() const { console::write_at_once(text_, size_); }

private:
    char text_[1024];
    size_t size_ = 0;
};

// The stop signals (and the backstop's alarm) held back while the run
// changes what a handler reads together.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held = stop_signal_set();
        sigaddset(&held, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

void arm_backstop(int signal_number) {
    backstop_signal = signal_number;
    alarm(backstop_after);
}

// The step the shut-down finishes, or none outside the steps that may not
// end.
FinishingText* innermost_finishing() {
    const int depth = finishing_depth.load();
    return depth > 0 ? &finishing_texts[std::min(depth, kMostFinishing) - 1] : nullptr;
}

// "SIGINT, a second stop request" (or "another", after more).
HandlerLine& add_request(HandlerLine& line, int signal_number) {
    return line.add(name_of(signal_number)).add(request_count > 2 ? ", another stop request" : ", a second stop request");
}

// The first request in the shut-down, or the first as a step that may not
// end begins: "SIGTERM: the run ends once it has finished <what>; another
// stop request ends it at once (<if_cut>)", once a step; outside the steps,
// "SIGTERM: the run ends once it has finished its shut-down", once.
// Async-signal-safe.
void tell_what_it_finishes(int signal_number) {
    FinishingText* step = innermost_finishing();
    if ((step ? step->told : told_shut_down).exchange(1) != 0) return;
    HandlerLine line;
    line.add(name_of(signal_number)).add(": the run ends once it has finished ").add(step ? step->what : "its shut-down");
    if (step) {
        line.add("; another stop request ends it at once");
        if (step->if_cut[0] || step->if_cut_while[0]) {
            line.add(" (").add(step->if_cut);
            if (step->if_cut[0] && step->if_cut_while[0]) line.add("; ");
            line.add(step->if_cut_while).add(")");
        }
    }
    line.add("\n").write();
}

// A request after the first, outside a step that may not end: noted for
// the next such step, and said, naming the first (which said nothing
// before the shut-down).
void tell_later_request(int signal_number) {
    HandlerLine line;
    add_request(line, signal_number)
        .add(": the run still ends as the first one (")
        .add(name_of(noted_signal))
        .add(") asked, and at once should it come to a step that may not end\n")
        .write();
}

void run_steps_at_once() {
    if (in_box_process) return;
    for (int i = steps_at_once_count.load() - 1; i >= 0; --i) steps_at_once[i].load()();
}

// A later stop request in a step of the shut-down that may not end: the run
// ends now, by that signal, leaving what it was finishing as it is.
[[noreturn]] void end_at_once(int signal_number) {
    const FinishingText* step = innermost_finishing();
    HandlerLine line;
    add_request(line, signal_number).add(": the run ends now, before it has finished ");
    line.add(step ? step->what : "its shut-down");
    if (step && step->if_cut[0]) line.add("; ").add(step->if_cut);
    // What is left only at times, if it is so now.
    const std::atomic<int>* count = step ? step->while_count.load() : nullptr;
    if (count && count->load() > 0 && step->if_cut_while[0]) line.add("; ").add(step->if_cut_while);
    line.add("\n").write();
    run_steps_at_once();
    end_by_default_action(signal_number);
}

void note(int signal_number) {
    const int saved_errno = errno;
    console::stop_waiting();
    const int count = request_count + 1;
    request_count = count;
    if (count == 1) noted_signal = signal_number;
    if (!in_box_process) {
        if (!ends_by_itself) {
            // Before the shut-down, the first request ends the phase, under
            // the backstop; a later one waits for the shut-down.
            if (count == 1) {
                arm_backstop(signal_number);
            } else {
                later_request = signal_number;
                tell_later_request(signal_number);
            }
        } else if (finishing_depth.load() > 0) {
            if (count > 1) end_at_once(signal_number);
            tell_what_it_finishes(signal_number);
        } else if (count == 1) {
            tell_what_it_finishes(signal_number);
        } else {
            // The short steps of the shut-down finish, under the backstop.
            later_request = signal_number;
            tell_later_request(signal_number);
            if (count == 2) arm_backstop(signal_number);
        }
    }
    if (shared) {
        shared->stop.store(1);
        const pid_t box = shared->box.load();
        if (box > 0) kill(box, SIGKILL);
    }
    errno = saved_errno;
}

// The run did not end in time after a signal: it ends now, by that signal,
// with only the ending steps that must not be lost even then. Armed before
// the shut-down by the first request, in it by a later one.
void backstop(int) {
    const int signal_number = backstop_signal != 0 ? backstop_signal : noted_signal != 0 ? noted_signal : SIGTERM;
    HandlerLine line;
    line.add(name_of(signal_number));
    if (ends_by_itself)
        line.add(": the shut-down did not end within the ")
            .add(backstop_after)
            .add(" s it had after a second stop request; the run ends now\n");
    else
        line.add(": the run did not end within ").add(backstop_after).add(" s of the stop request; it ends now\n");
    line.write();
    run_steps_at_once();
    end_by_default_action(signal_number);
}

// Copies `text` into `out`, cut to fit, a zero after it.
template <size_t N>
void copy_cut(char (&out)[N], const std::string& text) {
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

void take(unsigned backstop_seconds) {
    if (took) return;
    took = true;
    backstop_after = backstop_seconds;
    // The console's description of its own, for the handlers, and its
    // queue, so that no line of the run waits for it.
    console::start();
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

int requests() { return request_count; }

void add_ending_step(EndingStep step, AtOnce at_once) {
    if (!step) return;
    auto& steps = ending_steps();
    if (at_once != AtOnce::Only && std::find(steps.begin(), steps.end(), step) == steps.end())
        steps.push_back(step);
    if (at_once == AtOnce::Skipped) return;
    // Added again, it comes again: the steps at once run the one added
    // last first (a box's text before the failure's line that led to it),
    // and a step that runs twice does nothing the second time.
    const int count = steps_at_once_count.load();
    if (count > 0 && steps_at_once[count - 1].load() == step) return;
    if (count == kMostStepsAtOnce) {
        console::write_error("Stop signals: no room for another step of an ending at once; it is left out\n");
        return;
    }
    steps_at_once[count] = step;
    steps_at_once_count = count + 1;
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
    end_by_default_action(signal_number);
}

void checkpoint(const char* where) {
    pause_point(where);
    if (ends_by_itself) return;
    if (const int signal_number = noted_signal) end_run_by(signal_number);
}

void run_ends_by_itself() {
    if (ends_by_itself) return;
    // No request between the mark and the alarm: one before the mark has its
    // alarm disarmed here, or, after another, armed again; one after it
    // finds the alarm as this left it.
    const SignalsHeld held;
    ends_by_itself = 1;
    if (request_count > 1)
        arm_backstop(later_request);
    else
        alarm(0);
}

bool run_ending_by_itself() { return ends_by_itself != 0; }

Finishing::Finishing(const std::string& what, const std::string& if_cut, const LeftWhile& left_while) {
    const SignalsHeld held;
    const int depth = finishing_depth.load();
    if (depth < kMostFinishing) {
        copy_cut(finishing_texts[depth].what, what);
        copy_cut(finishing_texts[depth].if_cut, if_cut);
        copy_cut(finishing_texts[depth].if_cut_while, left_while.count ? left_while.text : "");
        finishing_texts[depth].while_count = left_while.count;
        finishing_texts[depth].told = 0;
    }
    finishing_depth = depth + 1;
    if (!noted_signal || !ends_by_itself || in_box_process) return;
    // Requests noted before the step: a later one (that came as the show
    // ended, or in the short steps since) ends the run now, as if it came
    // in the step; the first alone makes the next one end it at once: say
    // so now, after what the console holds so far (the console keeps the
    // order).
    if (request_count > 1) end_at_once(later_request);
    tell_what_it_finishes(noted_signal);
}

Finishing::~Finishing() { finishing_depth = std::max(finishing_depth.load() - 1, 0); }

void leave_every_finishing_step() {
    const SignalsHeld held;
    finishing_depth = 0;
}

const char* name_of(int signal_number) {
    switch (signal_number) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a stop signal";
    }
}

sigset_t stop_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int stop_signal : kStopSignals) sigaddset(&set, stop_signal);
    return set;
}

std::thread thread_without_stop_signals(std::function<void()> body) {
    sigset_t blocked = stop_signal_set(), before;
    sigaddset(&blocked, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    std::thread thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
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
    request_count = 0;
    later_request = 0;
    backstop_signal = 0;
    ends_by_itself = 0;
    ending_steps().clear();
    steps_at_once_count = 0;
    finishing_depth = 0;
    told_shut_down = 0;
    if (shared) {
        shared->box.store(0);
        shared->stop.store(0);
    }
}

}  // namespace stop_signals
}  // namespace platform
