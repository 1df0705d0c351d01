// Times as the journal and the payloads write them: UTC, to the millisecond.
#pragma once

#include <chrono>
#include <string>

namespace tavrin::serve {

// "2025-03-14T09:26:53.589Z"
std::string UtcTimeText(std::chrono::system_clock::time_point when);

// The UTC day of a UtcTimeText, "2025-03-14": the journal starts a file per day.
std::string DayOf(const std::string& timeText);

// True when `text` has the shape of a UtcTimeText.
bool IsUtcTimeText(const std::string& text);

}  // namespace tavrin::serve
