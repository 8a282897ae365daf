// A console text composed before a wait that may not end the normal way (a
// box that waits for an answer): when the run ends first (a stop signal's
// ending, the backstop, another thread that ends the process), whoever ends
// it writes the text; when the wait ends normally, the normal path takes it
// or drops it. The text is written at most once, by one caller, to the
// console (platform/console.h), in order with the run's lines.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>

namespace platform {

// How the text goes to a console that takes nothing now (output stopped by
// Ctrl+S, a pipe whose reader stopped): an ending on the run's own path
// queues it, for the console to take when it takes output again (the exit
// waits for that unless a stop request came); one from a signal handler
// writes it at once and leaves out what the console does not take.
enum class ConsoleWait { Waits, Never };

class PendingText {
public:
    // Holds `text`, in place of one held before: a writer that comes
    // meanwhile writes the one or the other, whole. Not while another
    // caller may be writing it.
    void hold(const std::string& text);

    // Forgets the text unless somebody has taken it (the wait ended
    // normally and nothing needs it any more).
    void drop();

    // True for the one caller that now writes the text, which then calls
    // `mark_written`: false when none is held, it was taken already, or
    // this is not the process that held it (a box's process forked from the
    // run shares the run's memory and console). Async-signal-safe.
    bool take();
    void mark_written();

    // Writes the held text if nobody has taken it. A caller that may wait
    // and finds another thread writing it waits until it is written (two
    // seconds at most), so that ending the process then does not cut it
    // off. Async-signal-safe with ConsoleWait::Never.
    void write(ConsoleWait wait = ConsoleWait::Waits);

private:
    enum Stage : int { Idle, Waiting, BeingWritten, Written };
    // Two texts, so that one is held whole while the other is filled; a
    // signal handler reads the one `shown_` names.
    std::string texts_[2];
    std::atomic<int> shown_{0};
    pid_t owner_ = 0;
    std::atomic<int> stage_{Idle};
    std::atomic<pid_t> writer_{0};  // the thread that took the text
    static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
                  "taken in a signal handler");
};

}  // namespace platform
