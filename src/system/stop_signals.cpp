/*
 * Swaps a noting handler in for SIGTERM and SIGINT while a NotedWhileLoading lives. The actions it
 * replaced are kept in one file-wide record, and the destructor puts them back before raising any
 * signal that was noted. end_run_by runs the exit hooks and flushes output, then lets the signal's
 * default action end the process.
 */
#include "system/stop_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iterator>

#include "system/fatal.h"

namespace stop_signals {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
constexpr int kCount = static_cast<int>(std::size(kSignals));

// Only the first signal is kept. The handler writes nothing but this sig_atomic_t, which is the
// kind of object a handler may set.
volatile sig_atomic_t noted_signal = 0;

struct Taken {
    bool active = false;
    bool taken[kCount] = {};
    struct sigaction earlier[kCount] = {};
};
Taken taken;

void note(int signal_number) {
    if (noted_signal == 0) noted_signal = signal_number;
}

}  // namespace

NotedWhileLoading::NotedWhileLoading() {
    noted_signal = 0;
    if (taken.active) return;
    taken.active = true;
    for (int i = 0; i < kCount; ++i) {
        struct sigaction current {};
        taken.taken[i] = false;
        if (sigaction(kSignals[i], nullptr, &current) != 0) continue;
        // sa_handler is read only when SA_SIGINFO is off, since the two handler fields may share
        // storage.
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        struct sigaction noting {};
        noting.sa_handler = note;
        sigemptyset(&noting.sa_mask);
        // Interrupted reads and waits of the loading go on; the step after
        // them looks at what was noted.
        noting.sa_flags = SA_RESTART;
        // taken[i] marks only the signals actually replaced, so the destructor restores nothing it
        // did not change.
        if (sigaction(kSignals[i], &noting, &taken.earlier[i]) == 0) taken.taken[i] = true;
    }
}

NotedWhileLoading::~NotedWhileLoading() {
    if (!taken.active) return;
    taken.active = false;
    for (int i = 0; i < kCount; ++i)
        if (taken.taken[i]) sigaction(kSignals[i], &taken.earlier[i], nullptr);
    // The earlier actions are restored first, so the leftover signal reaches them and not note.
    const int left = noted_signal;
    noted_signal = 0;
    if (left != 0) raise(left);
}

int noted() { return noted_signal; }

void end_run_by(int signal_number) {
    fatal::run_exit_hooks();
    std::fflush(stdout);
    std::fflush(stderr);
    struct sigaction ending {};
    // The default action ends the process without running the hooks or flushing, so both are done
    // above first.
    ending.sa_handler = SIG_DFL;
    sigemptyset(&ending.sa_mask);
    sigaction(signal_number, &ending, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    // A signal whose default action does not end the process.
    _exit(128 + signal_number);
}

}  // namespace stop_signals
