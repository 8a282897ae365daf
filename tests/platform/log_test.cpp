// The console log line: its timestamp and its text as composed.
#include "platform/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/pending_text.h"

namespace {

TEST(Timestamp, PadsEveryField) {
    struct Case {
        platform::LocalTime t;
        const char* expected;
    } cases[] = {
        {{2014, 3, 7, 9, 5, 2, 47}, "2014-03-07 09:05:02:047"},
        {{2026, 12, 31, 23, 59, 59, 999}, "2026-12-31 23:59:59:999"},
        {{999, 1, 1, 0, 0, 0, 7}, "0999-01-01 00:00:00:007"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::format_timestamp(c.t), c.expected);
}

TEST(LogInfo, PrintsTheTextLiterallyAfterTheTimestamp) {
    testing::internal::CaptureStdout();
    LOG_INFO("Loaded data/100%%_done%s.png\n");
    std::string out = testing::internal::GetCapturedStdout();
    // "YYYY-MM-DD HH:MM:SS:mmm " is 24 characters.
    ASSERT_GE(out.size(), 24u);
    EXPECT_EQ(out.substr(24), "Loaded data/100%%_done%s.png\n");
    EXPECT_EQ(out[4], '-');
    EXPECT_EQ(out[19], ':');
    EXPECT_EQ(out[23], ' ');
}

// A console pipe with `room` bytes left, whose reader reads nothing until
// the test does; writes to it wait once it is full.
class FillingConsole {
public:
    explicit FillingConsole(size_t room) {
        EXPECT_EQ(pipe2(ends_, O_NONBLOCK), 0);
        const std::string fill(4096, 'f');
        while (write(ends_[1], fill.data(), fill.size()) > 0) {
        }
        // Room for what the test asks, read off the full pipe.
        std::string taken(room, '\0');
        EXPECT_EQ(read(ends_[0], taken.data(), taken.size()), static_cast<ssize_t>(room));
        fcntl(ends_[1], F_SETFL, 0);
    }
    ~FillingConsole() {
        close(ends_[0]);
        close(ends_[1]);
    }
    int write_end() const { return ends_[1]; }

private:
    int ends_[2] = {-1, -1};
};

// The one write loop: a call may take a piece at a time, or be interrupted
// by a signal before it took anything; the loop stops at a call that took
// nothing (one that would wait), errno saying why.
ssize_t takes_three(int, const void*, size_t size) { return static_cast<ssize_t>(std::min<size_t>(size, 3)); }

int interruptions = 0;
ssize_t interrupted_once(int, const void*, size_t size) {
    if (interruptions++ == 0) {
        errno = EINTR;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

size_t taken = 0;
ssize_t takes_five_then_waits(int, const void*, size_t size) {
    if (taken >= 5) {
        errno = EAGAIN;
        return -1;
    }
    const size_t n = std::min<size_t>(size, 5 - taken);
    taken += n;
    return static_cast<ssize_t>(n);
}

TEST(WriteAll, WritesByItsCallUntilAllWentOrACallTookNothing) {
    const std::string text = "twelve bytes";
    const struct {
        const char* name;
        platform::WriteCall call;
        size_t written;
    } cases[] = {
        {"a piece at a time", takes_three, 12},
        {"interrupted before it took anything", interrupted_once, 12},
        {"a console that takes five bytes, then would wait", takes_five_then_waits, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        EXPECT_EQ(platform::write_all(-1, text.data(), text.size(), c.call), c.written);
        if (c.written < text.size()) {
            EXPECT_EQ(errno, EAGAIN);
        }
    }
}

// A pending text written for an ending at once (a box's text, a failure's
// line) does not wait either, and is written once.
TEST(WriteWithoutWaiting, APendingTextWrittenAtOnceLeavesOutWhatTheConsoleDoesNotTake) {
    FillingConsole full(0);
    const int console = dup(STDOUT_FILENO);
    ASSERT_GE(console, 0);
    ASSERT_GE(dup2(full.write_end(), STDOUT_FILENO), 0);
    platform::PendingText text;
    text.hold(std::string(20000, 'x'));
    text.write(platform::ConsoleWait::Never);
    dup2(console, STDOUT_FILENO);
    close(console);
    EXPECT_FALSE(text.take()) << "written once";
}

}  // namespace
