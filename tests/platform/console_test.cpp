// The console: the run's lines never wait for a console that takes nothing
// and come in order once it takes output again; what the queue cannot hold
// is said in its place; a handler's text never waits, not on a terminal
// that says it has room either, nor does the console change the terminal's
// or pipe's own description; the exit waits for the queue unless a stop
// request came. Whatever may wait runs in a child of the test, with a
// deadline.
#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "drivers/terminal_fill.h"
#include "support/test_support.h"

namespace {

using platform::ConsoleWriter;
using test_support::ForkedChild;
using Clock = std::chrono::steady_clock;

// What fills a console before the test's lines; left out of what it reads.
constexpr char kFill = '\x01';

// A console the run writes to, and the test reads, that the test can keep
// from taking anything: a pipe whose reader stopped (full), a terminal
// whose output is stopped (as Ctrl+S stops it), a socket whose reader
// stopped (full).
class TestConsole {
public:
    enum class Kind { Pipe, Terminal, Socket };

    explicit TestConsole(Kind kind) : kind_(kind) {
        int ends[2] = {-1, -1};
        if (kind == Kind::Terminal) {
            ok_ = openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) == 0;
        } else if (kind == Kind::Socket) {
            ok_ = socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0;
        } else {
            ok_ = pipe(ends) == 0;
        }
        reader_ = ends[0];
        run_end_ = ends[1];
        if (ok_) fcntl(reader_, F_SETFL, O_NONBLOCK);
    }
    ~TestConsole() {
        for (int fd : {reader_, run_end_})
            if (fd >= 0) close(fd);
    }
    TestConsole(const TestConsole&) = delete;
    TestConsole& operator=(const TestConsole&) = delete;

    bool ok() const { return ok_; }
    // The end the run writes: a description that waits, as a shell gives it.
    int run_end() const { return run_end_; }

    void stop() {
        if (kind_ == Kind::Terminal) {
            tcflow(run_end_, TCOOFF);
            return;
        }
        // Filled through another description, that never waits.
        const int filler = kind_ == Kind::Socket ? dup(run_end_)
                                                 : open(("/proc/self/fd/" + std::to_string(run_end_)).c_str(),
                                                        O_WRONLY | O_NONBLOCK);
        const std::string fill(4096, kFill);
        while ((kind_ == Kind::Socket ? send(filler, fill.data(), fill.size(), MSG_DONTWAIT)
                                      : write(filler, fill.data(), fill.size())) > 0) {
        }
        close(filler);
    }

    void resume() {
        if (kind_ == Kind::Terminal) tcflow(run_end_, TCOON);
    }

    // What came, the fill left out, once `text` came or `seconds` passed.
    std::string read_until(const std::string& text, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        do {
            pollfd readable{reader_, POLLIN, 0};
            poll(&readable, 1, 10);
            char buffer[8192];
            for (ssize_t n; (n = read(reader_, buffer, sizeof buffer)) > 0;)
                for (ssize_t i = 0; i < n; ++i)
                    if (buffer[i] != kFill && buffer[i] != '\r') read_ += buffer[i];
        } while (read_.find(text) == std::string::npos && Clock::now() < deadline);
        return read_;
    }

private:
    Kind kind_;
    bool ok_ = false;
    int reader_ = -1, run_end_ = -1;
    std::string read_;
};

// A child's word to the test that it got past a step.
class Word {
public:
    Word() {
        if (pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
    }
    ~Word() {
        close(ends_[0]);
        close(ends_[1]);
    }
    void say() const {
        if (write(ends_[1], "!", 1) != 1) _exit(9);
    }
    bool heard(double seconds) const {
        pollfd readable{ends_[0], POLLIN, 0};
        return poll(&readable, 1, static_cast<int>(seconds * 1000)) == 1;
    }

private:
    int ends_[2];
};

TEST(Console, TheRunsLinesNeverWaitForAConsoleThatTakesNothingAndComeInOrderOnceItTakesOutputAgain) {
    const struct {
        const char* name;
        TestConsole::Kind kind;
    } cases[] = {
        {"a pipe whose reader stopped", TestConsole::Kind::Pipe},
        {"a terminal whose output Ctrl+S stopped", TestConsole::Kind::Terminal},
        {"a socket whose reader stopped", TestConsole::Kind::Socket},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestConsole console(c.kind);
        ASSERT_TRUE(console.ok());
        console.stop();
        const Word returned;
        ForkedChild child([&] {
            ConsoleWriter writer(console.run_end(), 1 << 16);
            writer.write("first\n", 6);
            writer.write("second\n", 7);
            // A handler's text does not come before the lines queued, which
            // the console did not take: it is left out.
            writer.write_at_once("at once\n", 8);
            writer.write("third\n", 6);
            returned.say();
            return writer.wait_until_written() ? 0 : 3;
        });
        ASSERT_TRUE(returned.heard(30)) << "a write waited for the console";
        console.resume();
        EXPECT_EQ(console.read_until("third\n", 30), "first\nsecond\nthird\n");
        EXPECT_EQ(child.wait(30), 0);
    }
}

// What the queue cannot hold is left out, counted, and said where it would
// have come once the console takes output again; a handler's text written
// once the console takes output comes after the queued lines.
TEST(Console, WhatTheQueueCannotHoldIsSaidInItsPlace) {
    TestConsole console(TestConsole::Kind::Pipe);
    ASSERT_TRUE(console.ok());
    console.stop();
    ConsoleWriter writer(console.run_end(), 256);
    const std::string a(99, 'a'), b(99, 'b'), c(99, 'c');
    writer.write((a + "\n").data(), 100);
    writer.write((b + "\n").data(), 100);
    writer.write((c + "\n").data(), 100);  // no room left for it
    const std::string d = "d\n";
    writer.write(d.data(), d.size());  // nor for this, behind what was left out
    const std::string said = console.read_until("came\n", 30);
    const std::string at_once = "at once\n";
    writer.write_at_once(at_once.data(), at_once.size());
    const std::string all = console.read_until(at_once, 30);
    ASSERT_EQ(all.find(a + "\n" + b + "\n"), 0u) << all;
    const size_t left_out = all.find("2 lines (102 bytes) were left out here: the console took no output while they came\n");
    EXPECT_NE(left_out, std::string::npos) << all;
    EXPECT_EQ(all.find(c), std::string::npos) << all;
    EXPECT_EQ(all.substr(all.size() - at_once.size()), at_once) << all;
    EXPECT_TRUE(writer.wait_until_written());
}

// A terminal says it has room while it has any, and a write of more than
// that waits on a description that waits for the rest: a handler there
// waited, its stop signals masked, until the terminal was read. The
// console writes it on a description of its own that never waits; the
// terminal's own stays as the shell has it.
TEST(Console, ATerminalThatSaysItHasRoomButTakesOnlyPartOfATextKeepsNoHandlerWaiting) {
    const std::vector<long> levels = test_drivers::levels_taking_part_of(300, 16);
    if (levels.empty()) GTEST_SKIP() << "this machine's terminals take a write whole where they say they have room";
    for (size_t i = 0; i < levels.size(); i += std::max<size_t>(1, levels.size() / 4)) {
        SCOPED_TRACE("filled to " + std::to_string(levels[i]) + " bytes");
        test_drivers::ScratchTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        ForkedChild child([&] {
            if (test_drivers::fill_terminal(terminal.reader(), terminal.writer(), levels[i]) != levels[i]) return 3;
            ConsoleWriter writer(terminal.terminal(), 1 << 16);
            if (writer.way() != ConsoleWriter::Way::OwnDescription) return 4;
            if (fcntl(terminal.terminal(), F_GETFL) & O_NONBLOCK) return 5;
            const std::string line(299, 'x');
            writer.write_at_once((line + "\n").data(), 300);
            return 0;
        });
        EXPECT_EQ(child.wait(10), 0) << "-1: the handler's write waits for the terminal";
    }
}

// The exit waits until the console has taken the queue: every line reaches
// a console that takes output again (here more than it holds, so that no
// line could reach it between an exit that did not wait and the process's
// end). After a stop request nothing waits: the exit leaves out what the
// console does not take at once.
TEST(Console, TheExitWaitsForTheQueueUnlessAStopRequestCame) {
    constexpr int kLines = 10000;
    for (const bool stop_request : {false, true}) {
        SCOPED_TRACE(stop_request ? "a stop request came" : "no stop request");
        TestConsole console(TestConsole::Kind::Pipe);
        ASSERT_TRUE(console.ok());
        console.stop();
        const Word exiting;
        ForkedChild child([&] {
            ConsoleWriter writer(console.run_end(), 1 << 20);
            for (int i = 0; i < kLines; ++i) {
                const std::string line = "line " + std::to_string(i) + " of the run's console\n";
                writer.write(line.data(), line.size());
            }
            if (stop_request) writer.stop_waiting();
            exiting.say();
            writer.finish();
            _exit(0);  // as the process ends: the console's thread with it
            return 0;
        });
        const std::string last = "line " + std::to_string(kLines - 1) + " of the run's console\n";
        // The console takes output again as the run exits.
        ASSERT_TRUE(exiting.heard(30));
        if (stop_request) {
            EXPECT_EQ(child.wait(30), 0) << "the exit waited for the console";
            EXPECT_EQ(console.read_until(last, 0), "");
        } else {
            const std::string read = console.read_until(last, 60);
            EXPECT_EQ(read.find("line 0 of"), 0u);
            EXPECT_NE(read.find(last), std::string::npos) << "the exit left lines out";
            EXPECT_EQ(child.wait(30), 0);
        }
    }
}

// How each kind of console is written without waiting.
TEST(Console, EachKindOfConsoleIsWrittenWithoutWaitingAndItsOwnDescriptionStaysAsItWas) {
    test_support::TempDir dir;
    const int file = open(dir.file("console.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    TestConsole pipe_console(TestConsole::Kind::Pipe), terminal(TestConsole::Kind::Terminal),
        socket(TestConsole::Kind::Socket);
    const struct {
        const char* name;
        int fd;
        ConsoleWriter::Way way;
    } cases[] = {
        {"a pipe", pipe_console.run_end(), ConsoleWriter::Way::OwnDescription},
        {"a terminal", terminal.run_end(), ConsoleWriter::Way::OwnDescription},
        {"a socket", socket.run_end(), ConsoleWriter::Way::Socket},
        {"a file", file, ConsoleWriter::Way::WhenReady},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int flags = fcntl(c.fd, F_GETFL);
        const ConsoleWriter writer(c.fd, 4096);
        EXPECT_EQ(writer.way(), c.way);
        EXPECT_EQ(fcntl(c.fd, F_GETFL), flags);
    }
    close(file);
}

}  // namespace
