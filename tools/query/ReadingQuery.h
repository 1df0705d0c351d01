// Reading the collector's database: the readings that a filter lets through, and per meter a
// summary with the gaps in its seq.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "collect/Sqlite.h"

namespace tavrin::query {

struct ReadingFilter {
    std::string station;           // empty: every station
    std::string meter;             // a serial number, or a name in any case; empty: every meter
    std::optional<int64_t> from;   // readings at or after [ms since 1970, UTC]
    std::optional<int64_t> until;  // readings before
};

struct ReadingRow {
    std::string station;
    std::string serial;
    std::string name;  // as the meter's station last said; the serial number until it did
    int64_t seq = 0;
    int64_t time = 0;                   // [ms since 1970, UTC]
    int64_t wavelength = 0;             // [nm]
    std::optional<double> power;        // [W]; empty: the meter sent no number
    std::optional<double> irradiance;   // [W/cm^2]
    std::optional<double> temperature;  // [deg C]
};

// The readings, meter by meter (station, then serial number) in seq order; `row` returns false
// to stop early.
void ForEachReading(collect::Database& db, const ReadingFilter& filter,
                    const std::function<bool(const ReadingRow&)>& row);

// Runs of seqs missing between a meter's first and last stored reading, first to last.
using SeqGap = std::pair<int64_t, int64_t>;

struct MeterSummary {
    std::string station;
    std::string serial;
    std::string name;
    int64_t readings = 0;
    int64_t firstSeq = 0;
    int64_t lastSeq = 0;
    int64_t firstTime = 0;  // [ms since 1970, UTC]
    int64_t lastTime = 0;
    int64_t missing = 0;       // seqs between the first and the last that are not stored
    std::vector<SeqGap> gaps;  // at most kMostGapsListed of them, the first ones
};
inline constexpr std::size_t kMostGapsListed = 100;

// One summary per meter with readings that the filter lets through, in the order above.
std::vector<MeterSummary> Summarise(collect::Database& db, const ReadingFilter& filter);

}  // namespace tavrin::query
