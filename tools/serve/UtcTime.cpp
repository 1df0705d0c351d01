/*
 * Writes a time as UTC text of fixed width, which lets DayOf cut the day out by position and
 * IsUtcTimeText compare character by character.
 */
#include "serve/UtcTime.h"

#include <cstdio>

namespace tavrin::serve {

std::string UtcTimeText(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    // floor rounds towards the past, also before 1970, so the time of day left after taking off
    // the day is never negative.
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

std::string DayOf(const std::string& timeText)
{
    return timeText.substr(0, 10);
}

bool IsUtcTimeText(const std::string& text)
{
    // A 'd' stands for any digit, other characters for themselves. Only the shape counts: month 99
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

}  // namespace tavrin::serve
