/*
 * Builds the console log's timestamps and lines. local_time_at turns a real-time moment into local
 * fields and records the UTC offset it saw; format_timestamp pads those fields, and log_info
 * prints the timestamp and the message. timestamp_now_in_handler rebuilds the same text without
 * the time zone or any allocation, using that recorded offset, so a normal local-time call must
 * come first for it to show local time. write_all repeats a write call until all bytes went or a
 * call took nothing.
 */
#include "platform/log.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/console.h"

namespace platform {
namespace {

// Seconds east of UTC of the last local time taken, for a handler, which
// cannot ask the time zone.
std::atomic<long> utc_offset_seconds{0};

std::string zero_padded(int value, int width) {
    std::string s = std::to_string(value);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

}  // namespace

LocalTime local_time_now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return local_time_at(ts);
}

LocalTime local_time_at(const timespec& moment) {
    std::tm tm{};
    localtime_r(&moment.tv_sec, &tm);
    // Stored on every call, so the handler follows the latest normal path; until the first call it
    // is 0 and the handler prints UTC.
    utc_offset_seconds = tm.tm_gmtoff;
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
            tm.tm_min,         tm.tm_sec,     static_cast<int>(moment.tv_nsec / 1000000)};
}

std::string format_timestamp(const LocalTime& t) {
    return zero_padded(t.year, 4) + "-" + zero_padded(t.month, 2) + "-" + zero_padded(t.day, 2) + " " + zero_padded(t.hour, 2) +
           ":" + zero_padded(t.minute, 2) + ":" + zero_padded(t.second, 2) + ":" + zero_padded(t.millisecond, 3);
}

void timestamp_now_in_handler(char (&out)[kTimestampBytes]) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long local = static_cast<long long>(now.tv_sec) + utc_offset_seconds.load();
    long long days = local / 86400;
    long long second_of_day = local % 86400;
    // C++ division truncates toward zero: local -1 gives days 0 and second -1, which this turns
    // into day -1 and second 86399, 23:59:59 of the day before.
    if (second_of_day < 0) {
        second_of_day += 86400;
        --days;
    }
    // The civil date of a count of days since 1970-01-01 (proleptic
    // Gregorian calendar, eras of 400 years).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long day_of_era = days - era * 146097;
    const long long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long long shifted_month = (5 * day_of_year + 2) / 153;  // March is 0
    const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    // Traced for days 0 (1970-01-01): shifted to 719468, era 4, day_of_era 135080, year_of_era
    // 369, day_of_year 306, shifted_month 10, so day 1, month 1, year 369 + 1600 + 1 = 1970.
    const int year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
    const int fields[] = {year, month, day, static_cast<int>(second_of_day / 3600),
                          static_cast<int>(second_of_day / 60 % 60), static_cast<int>(second_of_day % 60),
                          static_cast<int>(now.tv_nsec / 1000000)};
    const int widths[] = {4, 2, 2, 2, 2, 2, 3};
    const char separators[] = {'-', '-', ' ', ':', ':', ':', '\0'};
    size_t at = 0;
    // Each field's digits are filled from the right into its fixed width, then its separator
    // follows; 17 digits plus 7 separators fill all 24 bytes, the last separator being the closing
    // zero.
    for (int i = 0; i < 7; ++i) {
        int value = fields[i];
        for (int digit = widths[i] - 1; digit >= 0; --digit) {
            out[at + static_cast<size_t>(digit)] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        at += static_cast<size_t>(widths[i]);
        out[at++] = separators[i];
    }
}

std::string log_line(const std::string& message) { return format_timestamp(local_time_now()) + " " + message; }

void log_info(const std::string& message) { console::write(log_line(message)); }

size_t write_all(int fd, const char* bytes, size_t size, WriteCall call) {
    size_t written = 0;
    while (written < size) {
        const ssize_t n = call(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The caller reads errno to tell a stall from a failure.
            if (n == 0) errno = EAGAIN;  // took nothing, as a write that would wait
            break;
        }
        written += static_cast<size_t>(n);
    }
    return written;
}

}  // namespace platform
