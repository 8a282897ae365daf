// The run's console as the program driver makes it for the tests of a
// console that takes nothing: from the run's start (so that the console the
// program opens a description of its own of, as it takes the stop signals,
// is that one) a pipe or a pseudo-terminal whose output the driver copies
// to the console the run was started with, until it stops taking output
// (`stop`, `fill`). The driver's own lines go to that console straight
// (`lines`), so that a test still sees where the run is and how it ended.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "terminal_fill.h"

namespace test_drivers {

class ConsoleStandIn {
public:
    enum class Kind { Pipe, Terminal };

    // Standard output becomes a `kind` whose output the driver copies on;
    // `ok` says whether it could.
    explicit ConsoleStandIn(Kind kind) : kind_(kind) {
        std::fflush(stdout);
        const int console = dup(STDOUT_FILENO);
        lines_ = console >= 0 ? fdopen(console, "w") : nullptr;
        if (!lines_) return;
        int run_end = -1;
        if (kind == Kind::Terminal) {
            char name[128] = {};
            if (openpty(&reader_, &run_end, name, nullptr, nullptr) != 0) return;
            terminal_path_ = name;
        } else {
            int ends[2];
            if (pipe(ends) != 0) return;
            reader_ = ends[0];
            run_end = ends[1];
        }
        if (dup2(run_end, STDOUT_FILENO) < 0) return;
        close(run_end);
        // What the copy thread does is none of the run's: no signal of the
        // run's is taken there.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        copier_ = std::thread([this] { copy(); });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        ok_ = true;
    }
    ~ConsoleStandIn() {
        quit_ = true;
        if (copier_.joinable()) copier_.join();
    }
    ConsoleStandIn(const ConsoleStandIn&) = delete;
    ConsoleStandIn& operator=(const ConsoleStandIn&) = delete;

    bool ok() const { return ok_; }
    // The console the run was started with, for the driver's own lines.
    FILE* lines() const { return lines_; }

    // The console stops taking output: a pipe's reader stops reading and
    // the pipe is full (a pager left on its first page); a terminal's
    // output is stopped as Ctrl+S stops it. What the run wrote before is
    // copied on first. False when it could not.
    bool stop() {
        if (!stop_copying()) return false;
        if (kind_ == Kind::Terminal) {
            // Ctrl+S typed at the terminal; stopped once it says it has no
            // room.
            const int writer = open_writer();
            if (writer < 0 || write(reader_, "\x13", 1) != 1) return false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            bool stopped = false;
            while (!stopped && std::chrono::steady_clock::now() < deadline) {
                pollfd room{writer, POLLOUT, 0};
                stopped = poll(&room, 1, 0) == 0;
                if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            close(writer);
            return stopped;
        }
        const int writer = open_writer();
        if (writer < 0) return false;
        static const char kFill[4096] = {};
        while (write(writer, kFill, sizeof kFill) > 0) {
        }
        close(writer);
        return true;
    }

    // A terminal's reader stops reading, and the terminal is filled through
    // another open of it to `level` bytes (see terminal_fill.h). False when
    // it could not.
    bool fill(long level) {
        if (kind_ != Kind::Terminal || !stop_copying()) return false;
        const int writer = open_writer();
        if (writer < 0) return false;
        const long filled = fill_terminal(reader_, writer, level);
        close(writer);
        return filled == level;
    }

private:
    // Another open of the run's console, that never waits.
    int open_writer() const {
        const std::string path = kind_ == Kind::Terminal ? terminal_path_ : "/proc/self/fd/" + std::to_string(STDOUT_FILENO);
        return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }

    // The copy reads all that was written so far, then stops: up to a mark
    // written now, which comes after it (a terminal hands on what it is
    // written a little later).
    bool stop_copying() {
        const int writer = open_writer();
        if (writer < 0 || write(writer, &kMark, 1) != 1) return false;
        close(writer);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stopped_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return stopped_;
    }

    void copy() {
        char buffer[4096];
        while (!quit_) {
            pollfd output{reader_, POLLIN, 0};
            if (poll(&output, 1, 20) <= 0 || !(output.revents & POLLIN)) continue;
            const ssize_t n = read(reader_, buffer, sizeof buffer);
            if (n <= 0) continue;
            char* end = buffer + n;
            char* copied = std::find(buffer, end, kMark);
            const bool marked = copied != end;
            // A terminal ends its lines with "\r\n": the copy, as a file
            // would hold them, with "\n".
            if (kind_ == Kind::Terminal) copied = std::remove(buffer, copied, '\r');
            fwrite(buffer, 1, static_cast<size_t>(copied - buffer), lines_);
            fflush(lines_);
            if (marked) break;
        }
        stopped_ = true;
    }

    static constexpr char kMark = '\x1e';  // no line of the run holds it

    Kind kind_;
    FILE* lines_ = nullptr;
    int reader_ = -1;  // the pipe's reading end, the terminal's controlling side
    std::string terminal_path_;
    bool ok_ = false;
    std::atomic<bool> stopped_{false}, quit_{false};
    std::thread copier_;
};

}  // namespace test_drivers
