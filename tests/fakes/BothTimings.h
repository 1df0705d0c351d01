// The library's two timings, for tables of cases that must give the same results in both.
#pragma once

#include <string>
#include <vector>

#include "link/Timing.h"

namespace tavrin::testing {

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

}  // namespace tavrin::testing
