/*
 * Turns time points into fixed-width UTC text and reads ISO-8601 text back as spans of
 * milliseconds. The parser moves one position, `at`, through the text: Digits and Take advance it
 * only when they succeed, and each finer part read moves the start and shortens the length.
 * Anything left over at the end makes the text invalid.
 */
#include "service/UtcTime.h"

#include <cstdio>

namespace tavrin::service {

std::string UtcTimeText(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    // floor rounds towards the past also before 1970, so the time of day is never negative: 1 ms
    // before 1970 gives 1969-12-31T23:59:59.999Z.
    const auto ms = floor<milliseconds>(when);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss clock{ms - day};
    char text[40];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

std::string UtcTimeText(int64_t milliseconds)
{
    return UtcTimeText(std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::milliseconds(milliseconds))));
}

int64_t UnixMilliseconds(std::chrono::system_clock::time_point when)
{
    // Rounds down as UtcTimeText does, so both name the same millisecond for one time point.
    return std::chrono::floor<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

std::string DayOf(const std::string& timeText)
{
    return timeText.substr(0, 10);
}

bool IsUtcTimeText(const std::string& text)
{
    // Each d stands for a digit and the rest for itself. Ranges are not checked, so a month of 99
    // passes.
    static const char kShape[] = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (text.size() != sizeof kShape - 1) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) {
            return false;
        }
    }
    return true;
}

namespace {

// Reads `count` digits at text[at] into `value`; false when they are not all there.
bool Digits(std::string_view text, std::size_t& at, std::size_t count, int& value)
{
    // Checked up front so the loop cannot run past the end. A failure on a later digit leaves
    // `value` partly filled.
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const char c = text[at + k];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

bool Take(std::string_view text, std::size_t& at, char c)
{
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

}  // namespace

std::optional<TimeSpan> ParseIsoTime(std::string_view text)
{
    using namespace std::chrono;
    constexpr int64_t kDay = 86400000;
    std::size_t at = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    if (!Digits(text, at, 4, year) || !Take(text, at, '-') || !Digits(text, at, 2, month) ||
        !Take(text, at, '-') || !Digits(text, at, 2, day)) {
        return std::nullopt;
    }
    const year_month_day date{std::chrono::year(year),
                              std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // ok() refuses days the month does not have, such as 2025-02-30.
    if (!date.ok() || year < 1970) {
        return std::nullopt;
    }
    TimeSpan span;
    span.start = sys_days(date).time_since_epoch().count() * kDay;
    span.length = kDay;
    // A date alone ends here; a zone directly after it is refused, since a T or a space must
    // follow.
    if (at == text.size()) {
        return span;
    }
    int hour = 0;
    int minute = 0;
    if (!(Take(text, at, 'T') || Take(text, at, ' ')) || !Digits(text, at, 2, hour) || hour > 23 ||
        !Take(text, at, ':') || !Digits(text, at, 2, minute) || minute > 59) {
        return std::nullopt;
    }
    // 09:26 is 566 minutes and adds 33960000 ms.
    span.start += (hour * 60 + minute) * int64_t{60000};
    span.length = 60000;
    if (Take(text, at, ':')) {
        int second = 0;
        if (!Digits(text, at, 2, second) || second > 59) {
            return std::nullopt;
        }
        span.start += second * int64_t{1000};
        span.length = 1000;
        if (Take(text, at, '.')) {
            // A fraction of up to nine digits, kept to the millisecond.
            int digits = 0;
            int64_t milliseconds = 0;
            // Only the first three digits count: .5 reads as 5, is padded to 500 ms and leaves a
            // length of 100 ms; .1239 gives 123 ms and a length of 1 ms. A tenth digit stays
            // unread and fails the final check.
            while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 9) {
                if (digits < 3) {
                    milliseconds = milliseconds * 10 + (text[at] - '0');
                    span.length /= 10;
                }
                ++digits;
                ++at;
            }
            if (digits == 0) {
                return std::nullopt;
            }
            for (int k = digits; k < 3; ++k) {
                milliseconds *= 10;
            }
            span.start += milliseconds;
        }
    }
    if (Take(text, at, 'Z')) {
        span.zoned = true;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '+' ? 1 : -1;
        ++at;
        int zoneHours = 0;
        int zoneMinutes = 0;
        if (!Digits(text, at, 2, zoneHours) || zoneHours > 23 || !Take(text, at, ':') ||
            !Digits(text, at, 2, zoneMinutes) || zoneMinutes > 59) {
            return std::nullopt;
        }
        // 09:26+01:00 is 08:26 UTC.
        span.start -= sign * (zoneHours * 60 + zoneMinutes) * int64_t{60000};
        span.zoned = true;
    }
    // A zone can move the start to before 1970: 1970-01-01T00:30+01:00 gives -1800000 ms and is
    // refused.
    if (at != text.size() || span.start < 0) {
        return std::nullopt;
    }
    return span;
}

}  // namespace tavrin::service
