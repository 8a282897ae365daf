#include "platform/console.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/stop_signals.h"

namespace platform {
namespace {

// How long a handler waits for another thread's write to the console to
// come back before it leaves its text out: a write that never waits comes
// back at once, except on a file whose mount stopped answering.
constexpr long kClaimWaitNs = 200L * 1000 * 1000;

ssize_t send_without_waiting(int fd, const void* bytes, size_t size) {
    return ::send(fd, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
}

// Where no description of the console's own can be had: a piece of at most
// PIPE_BUF goes at once once poll says the console is ready, which holds
// for a pipe (and a file, which is always ready), though not for a
// terminal. A console that failed (its reader gone) is written, so that the
// write says so.
ssize_t write_when_ready(int fd, const void* bytes, size_t size) {
    pollfd console{fd, POLLOUT, 0};
    const int ready = poll(&console, 1, 0);
    if (ready < 0) return -1;
    if (ready == 0 || !(console.revents & (POLLOUT | POLLERR | POLLHUP))) {
        errno = EAGAIN;
        return -1;
    }
    return ::write(fd, bytes, std::min(size, static_cast<size_t>(PIPE_BUF)));
}

bool would_wait(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

long nanoseconds_since(const timespec& start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec);
}

size_t lines_in(const char* bytes, size_t size) { return std::max<size_t>(1, std::count(bytes, bytes + size, '\n')); }

}  // namespace

ConsoleWriter::ConsoleWriter(int fd, size_t queue_bytes)
    : fd_(fd), owner_(getpid()), queue_(new char[queue_bytes]), capacity_(queue_bytes) {
    write_fd_ = fd_;
    write_call_ = write_when_ready;
    struct stat console {};
    if (fstat(fd_, &console) == 0) {
        if (S_ISSOCK(console.st_mode)) {
            way_ = Way::Socket;
            write_call_ = send_without_waiting;
        } else if (S_ISCHR(console.st_mode) || S_ISFIFO(console.st_mode)) {
            // A new open of the same terminal or pipe: its own description,
            // which alone is made non-blocking. (A pipe whose reader has gone
            // cannot be opened so; a write to it fails all the same.)
            const std::string path = "/proc/self/fd/" + std::to_string(fd_);
            own_fd_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (own_fd_ >= 0) {
                way_ = Way::OwnDescription;
                write_fd_ = own_fd_;
                write_call_ = ::write;
            }
        }
    }
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    thread_ = stop_signals::thread_without_stop_signals([this] { run(); });
}

ConsoleWriter::~ConsoleWriter() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    work_.notify_all();
    // Out of its wait for the console (a pipe that is full wakes it too).
    const char wake = 0;
    [[maybe_unused]] const ssize_t woken = wake_[1] >= 0 ? ::write(wake_[1], &wake, 1) : 0;
    if (thread_.joinable()) thread_.join();
    for (int end : wake_)
        if (end >= 0) close(end);
    if (own_fd_ >= 0) close(own_fd_);
}

bool ConsoleWriter::claim() {
    pid_t none = 0;
    return writer_.compare_exchange_strong(none, gettid());
}

ConsoleWriter::Claimed ConsoleWriter::claim_in_handler() {
    const pid_t me = gettid();
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        pid_t holder = 0;
        if (writer_.compare_exchange_strong(holder, me)) return Claimed::Yes;
        if (holder == me) return Claimed::InterruptedOwn;
        if (nanoseconds_since(start) >= kClaimWaitNs) return Claimed::No;
        const timespec pause{0, 100000};
        nanosleep(&pause, nullptr);
    }
}

void ConsoleWriter::release() { writer_.store(0); }

size_t ConsoleWriter::write_without_waiting(const char* bytes, size_t size) const {
    return write_all(write_fd_, bytes, size, write_call_);
}

bool ConsoleWriter::write_queued_at_once() {
    // In two pieces where the queue's bytes wrap round its end.
    while (queued() > 0) {
        const uint64_t head = head_.load();
        const size_t at = head % capacity_;
        const size_t piece = std::min<uint64_t>(queued(), capacity_ - at);
        const size_t n = write_without_waiting(queue_.get() + at, piece);
        head_.store(head + n);
        if (n < piece) return false;
    }
    return true;
}

void ConsoleWriter::write(const char* bytes, size_t size) {
    if (size == 0) return;
    // A copy of the process (a box's, forked) has no thread to write its
    // queue, and the lock may have been held as it was made; nor is
    // anything queued once the process ends.
    if (getpid() != owner_ || ended_.load()) {
        write_without_waiting(bytes, size);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (left_out_lines_ > 0) {
        // Behind what was left out, where the console shows it once it
        // takes output again: what was left out, then this.
        const std::string said = what_was_left_out();
        if (capacity_ - queued() < said.size() + size) {
            left_out_lines_ += lines_in(bytes, size);
            left_out_bytes_ += size;
            return;
        }
        left_out_lines_ = left_out_bytes_ = 0;
        put(said.data(), said.size());
    }
    put(bytes, size);
}

void ConsoleWriter::put(const char* bytes, size_t size) {
    // Nothing queued: straight to the console, as far as it takes the text
    // at once (in order with what the process writes elsewhere to it).
    if (queued() == 0 && claim()) {
        errno = 0;
        const size_t n = write_without_waiting(bytes, size);
        const int why = errno;
        release();
        if (n == size) return;
        // A console that can no longer be written (a reader gone) loses it.
        if (!would_wait(why)) return;
        bytes += n;
        size -= n;
    }
    if (capacity_ - queued() < size) {
        left_out_lines_ += lines_in(bytes, size);
        left_out_bytes_ += size;
        return;
    }
    append(bytes, size);
    work_.notify_one();
}

void ConsoleWriter::append(const char* bytes, size_t size) {
    const uint64_t tail = tail_.load();
    const size_t at = tail % capacity_;
    const size_t first = std::min(size, capacity_ - at);
    std::copy(bytes, bytes + first, queue_.get() + at);
    std::copy(bytes + first, bytes + size, queue_.get());
    // Published once whole: a handler writes only what is.
    tail_.store(tail + size);
}

std::string ConsoleWriter::what_was_left_out() const {
    const bool one = left_out_lines_ == 1;
    return log_line(std::to_string(left_out_lines_) + (one ? " line (" : " lines (") +
                    std::to_string(left_out_bytes_) + (one ? " bytes) was" : " bytes) were") +
                    " left out here: the console took no output while " + (one ? "it" : "they") + " came\n");
}

void ConsoleWriter::write_at_once(const char* bytes, size_t size) {
    if (getpid() != owner_ || ended_.load()) {
        write_without_waiting(bytes, size);
        return;
    }
    switch (claim_in_handler()) {
        case Claimed::Yes:
            if (write_queued_at_once()) write_without_waiting(bytes, size);
            release();
            break;
        case Claimed::InterruptedOwn:
            // The thread this handler interrupted writes a text of its own
            // to the console, nothing queued (or the queue, at the exit):
            // this text comes in the middle of it, as from any handler.
            if (queued() == 0) write_without_waiting(bytes, size);
            break;
        case Claimed::No:
            break;
    }
}

void ConsoleWriter::end_at_once() {
    if (getpid() != owner_ || ended_.exchange(1) != 0) return;
    // Claimed for good: the process ends.
    if (claim_in_handler() == Claimed::Yes) write_queued_at_once();
}

void ConsoleWriter::stop_waiting() { stop_waiting_.store(1); }

bool ConsoleWriter::wait_until_written() {
    if (getpid() != owner_) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stop_waiting_.load()) return false;
        if (ended_.load() || (queued() == 0 && left_out_lines_ == 0)) return true;
        work_.notify_one();
        // Woken as the console takes output; a stop request is looked for
        // between.
        written_.wait_for(lock, std::chrono::milliseconds(100));
    }
}

void ConsoleWriter::finish() {
    if (!wait_until_written()) end_at_once();
}

void ConsoleWriter::run() {
    bool said_ready = false;  // poll said the console had room
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        if (queued() == 0) {
            if (left_out_lines_ > 0) {
                // The console took all that was queued: it takes output
                // again.
                const std::string said = what_was_left_out();
                left_out_lines_ = left_out_bytes_ = 0;
                if (said.size() <= capacity_) append(said.data(), said.size());
                continue;
            }
            written_.notify_all();
            work_.wait(lock);
            continue;
        }
        lock.unlock();
        if (!claim()) {
            // A handler writes now, or the process ends.
            if (ended_.load()) return;
            const timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
            lock.lock();
            continue;
        }
        const uint64_t head = head_.load();
        const size_t at = head % capacity_;
        const size_t piece = std::min<uint64_t>(tail_.load() - head, capacity_ - at);
        errno = 0;
        const size_t n = write_without_waiting(queue_.get() + at, piece);
        const int why = errno;
        // A console that can no longer be written (its reader gone, a
        // terminal hung up) loses what is queued.
        head_.store(n < piece && !would_wait(why) ? tail_.load() : head + n);
        release();
        if (n > 0) said_ready = false;
        written_.notify_all();
        if (n < piece && would_wait(why)) wait_for_the_console(said_ready);
        lock.lock();
    }
}

void ConsoleWriter::wait_for_the_console(bool& said_ready) {
    pollfd ends[2] = {{write_fd_, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
    if (said_ready) {
        // Poll said there was room and the console took nothing: a terminal
        // says so while it has less room than a piece needs. It is looked
        // at again shortly.
        poll(&ends[1], 1, 10);
        said_ready = false;
        return;
    }
    if (poll(ends, 2, -1) > 0) said_ready = (ends[0].revents & POLLOUT) != 0;
}

namespace console {
namespace {

std::atomic<ConsoleWriter*> the_console{nullptr};
bool errors_to_the_console = false;

bool same_file(int a, int b) {
    struct stat first {}, second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

void start() {
    if (the_console.load()) return;
    errors_to_the_console = same_file(STDOUT_FILENO, STDERR_FILENO);
    // Kept to the process's end: its thread writes until then.
    the_console = new ConsoleWriter(STDOUT_FILENO, kQueueBytes);
    std::atexit(finish);
}

void write(const std::string& text) {
    if (ConsoleWriter* writer = the_console.load()) return writer->write(text.data(), text.size());
    std::fflush(stdout);  // what the process printed through stdio comes first
    write_all(STDOUT_FILENO, text.data(), text.size());
}

void write_error(const std::string& text) {
    ConsoleWriter* writer = the_console.load();
    if (writer && errors_to_the_console) return writer->write(text.data(), text.size());
    std::fflush(stderr);
    write_all(STDERR_FILENO, text.data(), text.size());
}

void write_at_once(const char* bytes, size_t size) {
    if (ConsoleWriter* writer = the_console.load()) return writer->write_at_once(bytes, size);
    write_all(STDOUT_FILENO, bytes, size, write_when_ready);
}

void end_at_once() {
    if (ConsoleWriter* writer = the_console.load()) writer->end_at_once();
}

void stop_waiting() {
    if (ConsoleWriter* writer = the_console.load()) writer->stop_waiting();
}

bool wait_until_written() {
    if (ConsoleWriter* writer = the_console.load()) return writer->wait_until_written();
    std::fflush(stdout);
    return true;
}

void finish() {
    if (ConsoleWriter* writer = the_console.load()) writer->finish();
}

}  // namespace console
}  // namespace platform
