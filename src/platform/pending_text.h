// A console text composed before a wait that may not end the normal way (a
// box that waits for an answer): when the run ends first (a stop signal's
// ending, the backstop, another thread that ends the process), whoever ends
// it writes the text; when the wait ends normally, the normal path takes it
// or drops it. The text is written at most once, by one caller, straight to
// standard output (past stdio's buffer, so a signal handler may write it).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>

namespace platform {

class PendingText {
public:
    // Holds `text`, in place of one held before. Not while another caller
    // may be writing it.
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

    // Writes the held text if nobody has taken it. A caller that finds
    // another thread writing it waits until it is written (two seconds at
    // most), so that ending the process then does not cut it off.
    // Async-signal-safe.
    void write();

private:
    enum Stage : int { Idle, Waiting, BeingWritten, Written };
    std::string text_;
    // What a signal handler reads: set before `stage_` goes to Waiting, left
    // alone while it is.
    const char* bytes_ = nullptr;
    size_t size_ = 0;
    pid_t owner_ = 0;
    std::atomic<int> stage_{Idle};
    std::atomic<pid_t> writer_{0};  // the thread that took the text
    static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
                  "taken in a signal handler");
};

}  // namespace platform
