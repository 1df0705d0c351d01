// One line on a terminal that is rewritten in place: the live reading of "watch" and the
// progress bar of "log". Each update replaces the whole line; Finish() moves to a new line.
#pragma once

#include <cstdio>
#include <string>

namespace tavrin::cli {

class LiveLine {
public:
    explicit LiveLine(std::FILE* out) : m_out(out) {}
    ~LiveLine() { Finish(); }
    LiveLine(const LiveLine&) = delete;
    LiveLine& operator=(const LiveLine&) = delete;

    void Show(const std::string& text);
    void Finish();

private:
    std::FILE* m_out;
    bool m_shown = false;  // a line is on screen that the next Show() replaces
};

// "[#####.....]  120/300  40%  about 12 s left"; the estimate is left out until one exists.
std::string ProgressText(unsigned done, unsigned total, double secondsLeft, bool estimated);

}  // namespace tavrin::cli
