// The console log: one line a call, the local date and time in front.
//
// LOG_INFO prints a timestamped line; its message is streamed pieces, like
// FATAL_ERROR's (system/fatal.h, which every layer above this one includes
// for both). Kept down here so that the platform's own stand-ins can log.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <ctime>
#include <sstream>
#include <string>

namespace platform {

// Local date and time, split into the fields the timestamp shows.
struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};

LocalTime local_time_now();
// The local date and time of a moment of the system's real-time clock.
LocalTime local_time_at(const timespec& moment);

// "YYYY-MM-DD HH:MM:SS:mmm" (the separator before the milliseconds is a colon).
std::string format_timestamp(const LocalTime& t);

// Prints timestamp + " " + message exactly as composed: the message is text,
// never a format, so a "%" in a file name prints as it stands. It goes to
// the console (platform/console.h), in order, and never waits for it.
void log_info(const std::string& message);

// The line `log_info` would print now, for printing later.
std::string log_line(const std::string& message);

// The timestamp of now, as `format_timestamp` writes it, into `out` (24
// bytes, the last a zero), for a signal handler: async-signal-safe. The
// local time is the real-time clock moved by the offset from UTC that the
// last local time taken on a normal path had (any log line's).
constexpr size_t kTimestampBytes = 24;
void timestamp_now_in_handler(char (&out)[kTimestampBytes]);

// One write of part of `bytes` to `fd`: the bytes it took, or -1 with errno
// set (EAGAIN where it would have waited).
using WriteCall = ssize_t (*)(int fd, const void* bytes, size_t size);

// Writes `bytes` to `fd` by `call`, again and again, until all went or a
// call took nothing (it failed, or would have waited: errno says which); a
// call that a signal interrupted is made again. Returns the bytes written.
// Async-signal-safe where `call` is (::write is).
size_t write_all(int fd, const char* bytes, size_t size, WriteCall call = ::write);

}  // namespace platform

#define LOG_INFO(msg)                                      \
    do {                                                   \
        std::ostringstream log_stream_;                    \
        log_stream_ << msg;                                \
        ::platform::log_info(log_stream_.str());           \
    } while (0)
