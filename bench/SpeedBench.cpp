// The speed figures of the library beside their references, measured in one run: what a
// host pays for an idle meter, for no meter at all, for a queued round trip, for a synchronous
// exchange and a data-log reading on the meter's 19200 baud line, and for the first scan.
//
//   build/normal/bench/bench_speed          # every row (about a minute)
//   build/normal/bench/bench_speed cycle    # only the groups whose name is given:
//                                           # cycle, roundtrip, line, scan
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SpeedRows.h"

namespace {

struct Group {
    const char* name;
    std::vector<tavrin::bench::SpeedRow> (*rows)();
};

constexpr Group kGroups[] = {
    {"cycle", tavrin::bench::TtyCycleRows},
    {"roundtrip", tavrin::bench::RoundTripRows},
    {"line", tavrin::bench::PacedLineRows},
    {"scan", tavrin::bench::FirstMeterRows},
};

bool Chosen(const char* name, int argc, char** argv)
{
    if (argc < 2) {
        return true;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<tavrin::bench::SpeedRow> rows;
    for (const Group& group : kGroups) {
        if (Chosen(group.name, argc, argv)) {
            std::fprintf(stderr, "measuring: %s\n", group.name);
            const auto measured = group.rows();
            rows.insert(rows.end(), measured.begin(), measured.end());
        }
    }
    tavrin::bench::PrintRows(rows);
    return 0;
}
