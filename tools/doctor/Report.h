// What the doctor found: lines that are fine, and problems each with its fix, on stdout.
#pragma once

#include <string>

namespace tavrin::cli {

class Report {
public:
    void Note(const std::string& text);
    void Ok(const std::string& text);
    void Problem(const std::string& text, const std::string& fix);
    int Problems() const { return m_problems; }

private:
    int m_problems = 0;
};

}  // namespace tavrin::cli
