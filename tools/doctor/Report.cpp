/*
 * Prints each finding to stdout as it comes; only a problem adds to the count that Problems()
 * returns.
 */
#include "doctor/Report.h"

#include <cstdio>

namespace tavrin::cli {

void Report::Note(const std::string& text)
{
    std::printf("%s\n", text.c_str());
}

void Report::Ok(const std::string& text)
{
    std::printf("  ok: %s\n", text.c_str());
}

void Report::Problem(const std::string& text, const std::string& fix)
{
    std::printf("  PROBLEM: %s\n    fix: %s\n", text.c_str(), fix.c_str());
    ++m_problems;
}

}  // namespace tavrin::cli
