// The console log line: its timestamp and its text as composed.
#include "platform/log.h"

#include <fcntl.h>
#include <unistd.h>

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
    // What came after the fill.
    std::string written() {
        std::string all;
        char buffer[4096];
        for (ssize_t n; (n = read(ends_[0], buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<size_t>(n));
        return all.substr(all.find_first_not_of('f') == std::string::npos ? all.size() : all.find_first_not_of('f'));
    }

private:
    int ends_[2] = {-1, -1};
};

// A handler's writes never wait for a console that takes nothing (a pipe
// whose reader stopped): what it does not take at once is left out.
TEST(WriteWithoutWaiting, WritesWhatTheConsoleTakesAtOnceAndLeavesOutTheRest) {
    const std::string text(20000, 'x');
    {
        FillingConsole full(0);
        EXPECT_EQ(platform::write_without_waiting(full.write_end(), text.data(), text.size()), 0u);
    }
    {
        // A page of room: a page goes.
        FillingConsole some(4096);
        EXPECT_EQ(platform::write_without_waiting(some.write_end(), text.data(), text.size()), 4096u);
        EXPECT_EQ(some.written(), std::string(4096, 'x'));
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
