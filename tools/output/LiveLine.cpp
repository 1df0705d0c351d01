/*
 * Redraws one terminal line in place and builds the text of a progress bar. Show() leaves the
 * cursor on the line, so Finish() has to end it before other output.
 */
#include "output/LiveLine.h"

#include <algorithm>
#include <cmath>

namespace tavrin::cli {

void LiveLine::Show(const std::string& text)
{
    // Carriage return, the text, then "erase to end of line" for a shorter text than before.
    std::fprintf(m_out, "\r%s\x1b[K", text.c_str());
    // The text has no line end, so a buffered stream could hold it back.
    std::fflush(m_out);
    m_shown = true;
}

void LiveLine::Finish()
{
    // A second call, or the destructor after Finish(), adds no blank line.
    if (m_shown) {
        std::fputc('\n', m_out);
        std::fflush(m_out);
        m_shown = false;
    }
}

namespace {

std::string Duration(double seconds)
{
    // Rounded before the unit is chosen: 59.6 becomes 60 and prints as "1 min 00 s".
    const long whole = std::lround(std::max(0.0, seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%ld h %02ld min", whole / 3600, whole % 3600 / 60);
    } else if (whole >= 60) {
        std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld s", whole);
    }
    return text;
}

}  // namespace

std::string ProgressText(unsigned done, unsigned total, double secondsLeft, bool estimated)
{
    constexpr unsigned kWidth = 30;
    // Without this cap, done above total could make kWidth - filled wrap around.
    const unsigned shown = std::min(done, total);
    // A total of 0 counts as complete and avoids the division; 120 of 300 fills 12 places.
    const unsigned filled = total == 0 ? kWidth : shown * kWidth / total;
    const unsigned percent = total == 0 ? 100 : shown * 100 / total;
    std::string text = "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "]";
    char counts[64];
    std::snprintf(counts, sizeof counts, " %u/%u %3u%%", done, total, percent);
    text += counts;
    if (estimated) {
        text += "  about " + Duration(secondsLeft) + " left";
    }
    return text;
}

}  // namespace tavrin::cli
