// Times as the journal and the payloads write them: UTC, to the millisecond; and ISO-8601 times
// as people and other programs write them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::service {

// "2025-03-14T09:26:53.589Z"
std::string UtcTimeText(std::chrono::system_clock::time_point when);
// The same for milliseconds since 1970-01-01T00:00:00Z.
std::string UtcTimeText(int64_t milliseconds);
// Milliseconds since 1970-01-01T00:00:00Z.
int64_t UnixMilliseconds(std::chrono::system_clock::time_point when);

// The UTC day of a UtcTimeText, "2025-03-14": the journal starts a file per day.
std::string DayOf(const std::string& timeText);

// True when `text` has the shape of a UtcTimeText.
bool IsUtcTimeText(const std::string& text);

// An ISO-8601 date or time as the span it names: "2025-03-14" the whole day, "2025-03-14T09:26"
// that minute, "2025-03-14T09:26:53.5" that tenth of a second. A space may stand for the T; a
// zone Z or +HH:MM / -HH:MM may follow a time, which is UTC without one. Years 1970 to 9999.
struct TimeSpan {
    int64_t start = 0;   // [ms since 1970-01-01T00:00:00Z]
    int64_t length = 0;  // [ms] a day, an hour, a minute, a second or a part of one
    bool zoned = false;  // the text gave a zone
};
std::optional<TimeSpan> ParseIsoTime(std::string_view text);

}  // namespace tavrin::service
