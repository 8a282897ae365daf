#include "platform/pending_text.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform {

void PendingText::hold(const std::string& text) {
    stage_ = Idle;  // a handler reads nothing while the text changes
    text_ = text;
    bytes_ = text_.data();
    size_ = text_.size();
    owner_ = getpid();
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

void PendingText::write() {
    if (!take()) {
        // Taken by another thread just before this caller (a box answered as
        // its display went away): wait until it is written.
        for (int i = 0; i < 200 && stage_ == BeingWritten && writer_ != gettid(); ++i) {
            const timespec pause_10ms{0, 10000000};
            nanosleep(&pause_10ms, nullptr);
        }
        return;
    }
    const char* at = bytes_;
    size_t left = size_;
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        at += written;
        left -= static_cast<size_t>(written);
    }
    mark_written();
}

}  // namespace platform
