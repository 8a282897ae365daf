#include "platform/pending_text.h"

#include <unistd.h>

#include <ctime>

#include "platform/console.h"

namespace platform {

void PendingText::hold(const std::string& text) {
    // The other text is filled, then named: a handler that comes meanwhile
    // writes the one held before.
    const int next = 1 - shown_.load();
    texts_[next] = text;
    owner_ = getpid();
    shown_ = next;
    stage_ = Waiting;
}

void PendingText::drop() {
    int waiting = Waiting;
    stage_.compare_exchange_strong(waiting, Idle);
}

bool PendingText::take() {
    int waiting = Waiting;
    if (getpid() != owner_ || !stage_.compare_exchange_strong(waiting, BeingWritten)) return false;
    writer_ = gettid();
    return true;
}

void PendingText::mark_written() { stage_ = Written; }

void PendingText::write(ConsoleWait wait) {
    if (!take()) {
        // Taken by another thread just before this caller (a box answered as
        // its display went away): wait until it is written.
        for (int i = 0; wait == ConsoleWait::Waits && i < 200 && stage_ == BeingWritten && writer_ != gettid(); ++i) {
            const timespec pause_10ms{0, 10000000};
            nanosleep(&pause_10ms, nullptr);
        }
        return;
    }
    const std::string& text = texts_[shown_.load()];
    if (wait == ConsoleWait::Never)
        console::write_at_once(text.data(), text.size());
    else
        console::write(text);
    mark_written();
}

}  // namespace platform
