// The library's two timings, for tables of cases that must give the same results in both.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "link/Timing.h"

namespace tavrin {
namespace testing {

inline std::string TimingName(TimingMode timing)
{
    return timing == TimingMode::Fast ? "Fast" : "Documented";
}

// Every row once with each timing; the row's `timing` field tells which.
template <typename Row>
std::vector<Row> InBothTimings(const std::vector<Row>& rows)
{
    std::vector<Row> both;
    for (TimingMode timing : {TimingMode::Documented, TimingMode::Fast}) {
        for (Row row : rows) {
            row.timing = timing;
            both.push_back(row);
        }
    }
    return both;
}

}  // namespace testing

// Found by GoogleTest beside the type, so that a test parameterised on the timing reads it by
// its name, never as its bytes.
inline void PrintTo(TimingMode timing, std::ostream* out)
{
    *out << testing::TimingName(timing);
}

}  // namespace tavrin
