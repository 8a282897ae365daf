// The run's console: standard output, where every line of the run goes, in
// order. A console may take nothing for as long as it likes (a terminal
// whose output Ctrl+S stopped, an ssh session that stalled, a pager left on
// its first page, a log collector that stopped reading), and nothing of the
// run waits for it:
//
// - the run's lines (`console::write`) go at once where the console takes
//   them, and otherwise into a queue that a thread of the console's own
//   writes as the console takes output again; what the queue cannot hold is
//   left out, counted, and said in its place once the console takes output
//   again;
// - a stop signal's handler, and an ending at once, write on a file
//   description of the console's own that never waits
//   (`console::write_at_once`): what the queue holds first, then their text,
//   as far as the console takes them at once, the rest left out;
// - the exit waits until the queue is written (`console::finish`), unless a
//   stop request has come (`console::stop_waiting`): from then on nothing
//   waits for the console, and the exit leaves out what it does not take at
//   once.
//
// The description of its own is a new open of the console (a terminal, a
// pipe), made non-blocking, so that the console's shared description, and
// with it the terminal of the shell and of every process on it, stays as it
// is. A socket (a service's journal) is written with a flag that never
// waits instead. A file takes every write at once, except on a mount that
// stopped answering: nothing keeps a write there from waiting.
//
// Before `console::start` (unit tests, the build's tools) a line is written
// to standard output at once, waiting as long as the console takes.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/log.h"

namespace platform {

// The console on one file descriptor, with its queue and the thread that
// writes it. The program has one, on standard output (`console::start`);
// tests make their own.
class ConsoleWriter {
public:
    // How the console is written without waiting.
    enum class Way {
        OwnDescription,  // a non-blocking description of its own (a terminal, a pipe)
        Socket,          // a flag of the write that never waits
        WhenReady,       // a piece no larger than poll says goes at once (a file; a
                         // pipe or terminal where no description of its own can be
                         // opened)
    };

    // The console on `fd`, with room in the queue for `queue_bytes` that it
    // has not taken yet.
    ConsoleWriter(int fd, size_t queue_bytes);
    // Stops the thread: what the queue holds is left out.
    ~ConsoleWriter();
    ConsoleWriter(const ConsoleWriter&) = delete;
    ConsoleWriter& operator=(const ConsoleWriter&) = delete;

    Way way() const { return way_; }

    // The run's text: written at once where the console takes it, else
    // queued behind what is queued already. Never waits for the console.
    void write(const char* bytes, size_t size);

    // What the queue holds, then `bytes`, as far as the console takes them
    // at once; `bytes` are left out whole unless the queue went whole, so
    // that they never come before lines written earlier. Async-signal-safe.
    void write_at_once(const char* bytes, size_t size);

    // The process ends now: what the queue holds goes as far as the console
    // takes it at once, and nothing more is queued (a later text goes at
    // once or not at all). Async-signal-safe.
    void end_at_once();

    // A stop request came: from now on nothing waits for the console.
    // Async-signal-safe.
    void stop_waiting();

    // Waits until the queue is written; false, at once, after a stop
    // request (`stop_waiting`), which nothing waits for.
    bool wait_until_written();

    // The exit: waits until the queue is written, with the count of what it
    // left out said; after a stop request, ends at once instead.
    void finish();

private:
    // Whether a caller in a handler now writes: Yes; or it interrupted its
    // own thread's writing (`InterruptedOwn`), or another's write did not
    // come back in time (a file on a mount that stopped answering: `No`).
    enum class Claimed { Yes, InterruptedOwn, No };

    bool claim();
    Claimed claim_in_handler();
    void release();
    uint64_t queued() const { return tail_.load() - head_.load(); }
    // The queue's bytes as far as the console takes them at once; true when
    // all went. Only by whoever claimed the writing.
    bool write_queued_at_once();
    size_t write_without_waiting(const char* bytes, size_t size) const;
    // Puts `bytes` behind what is queued, written at once where nothing is
    // (`mutex_` held).
    void put(const char* bytes, size_t size);
    void append(const char* bytes, size_t size);
    // The line that says what the queue could not hold (`mutex_` held).
    std::string what_was_left_out() const;
    void run();
    void wait_for_the_console(bool& said_ready);

    const int fd_;
    pid_t owner_;
    Way way_ = Way::WhenReady;
    int own_fd_ = -1;
    int write_fd_ = -1;  // the description that `write_call_` writes
    WriteCall write_call_ = nullptr;
    int wake_[2] = {-1, -1};  // wakes the thread from its wait for the console

    std::unique_ptr<char[]> queue_;
    const size_t capacity_;
    // Bytes ever queued (tail) and ever written or dropped (head): the queue
    // holds tail - head, at head % capacity.
    std::atomic<uint64_t> head_{0};
    std::atomic<uint64_t> tail_{0};
    // The thread (its id) that writes now, 0 for none: the console's own
    // thread, a caller writing at once where nothing is queued, a handler.
    std::atomic<pid_t> writer_{0};
    std::atomic<int> ended_{0};
    std::atomic<int> stop_waiting_{0};
    static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
                  "taken in a signal handler");

    std::mutex mutex_;  // the callers that queue, and the counts below
    std::condition_variable work_;
    std::condition_variable written_;
    size_t left_out_lines_ = 0;
    size_t left_out_bytes_ = 0;
    bool quit_ = false;
    std::thread thread_;
};

namespace console {

// What the program's console holds that it has not taken yet, at most.
constexpr size_t kQueueBytes = 1 << 20;

// Starts the console on standard output: its description of its own, its
// thread, and the exit's wait (`finish`, at exit). Once, on the main
// thread, before any other: the stop signals' `take` calls it. A later call
// changes nothing.
void start();

// The run's text (a log line, a box's text), in order, never waiting.
void write(const std::string& text);

// A text for standard error: through the console where standard error is
// the console too (in order with its lines), straight to standard error
// otherwise.
void write_error(const std::string& text);

// For a stop signal's handler, and an ending at once (see ConsoleWriter).
// Async-signal-safe.
void write_at_once(const char* bytes, size_t size);
void end_at_once();
void stop_waiting();

// Waits until the console has taken the run's lines so far; false after a
// stop request, which nothing waits for.
bool wait_until_written();

// The exit's wait (see ConsoleWriter::finish); `start` has it run at exit.
void finish();

}  // namespace console
}  // namespace platform
