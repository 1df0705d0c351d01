/*
 * Reads meters and their readings from SQLite. ForEachReading and Summarise both get the matching
 * meters from MetersOf, then run the same prepared statements for one meter after another, with
 * BindRange setting the meter and the time range. A statement has to be reset before it is bound
 * again, so every way out of a meter's turn resets what it used. ForEachReading passes rows on as
 * they are read, while Summarise returns a finished list.
 */
#include "query/ReadingQuery.h"

#include <limits>

namespace tavrin::query {

namespace {

using collect::Statement;

// The meters the filter names: ?1 station (NULL: any), ?2 serial number or name (NULL: any).
constexpr const char* kMeters =
    "SELECT id, station, serial, COALESCE(name, serial) FROM meters "
    "WHERE (?1 IS NULL OR station = ?1) "
    "AND (?2 IS NULL OR serial = ?2 OR name = ?2 COLLATE NOCASE) "
    "ORDER BY station, serial";

// A meter's readings in a time range [?2, ?3).
constexpr const char* kReadings =
    "SELECT seq, time_ms, wavelength_nm, power_W, irradiance_W_per_cm2, temperature_C "
    "FROM readings WHERE meter = ?1 AND time_ms >= ?2 AND time_ms < ?3 ORDER BY seq";

// An aggregate without GROUP BY gives one row even when nothing matches: the count is then 0 and
// the other columns are NULL.
constexpr const char* kCounts =
    "SELECT count(*), min(seq), max(seq), min(time_ms), max(time_ms) "
    "FROM readings WHERE meter = ?1 AND time_ms >= ?2 AND time_ms < ?3";

// Where the seq jumps by more than one: the missing run is (previous + 1, seq - 1).
constexpr const char* kGaps =
    "SELECT previous + 1, seq - 1 FROM ("
    "  SELECT seq, lag(seq) OVER (ORDER BY seq) AS previous FROM readings "
    "  WHERE meter = ?1 AND time_ms >= ?2 AND time_ms < ?3) "
    "WHERE seq - previous > 1 ORDER BY seq";

// The id links to the meter column of readings; name already falls back to the serial number in
// kMeters.
struct Meter {
    int64_t id = 0;
    std::string station;
    std::string serial;
    std::string name;
};

std::vector<Meter> MetersOf(collect::Database& db, const ReadingFilter& filter)
{
    Statement meters(db, kMeters);
    // A parameter left unbound is NULL in SQLite, which kMeters takes as "any", so an empty filter
    // field must not be bound.
    if (!filter.station.empty()) {
        meters.Bind(1, filter.station);
    }
    if (!filter.meter.empty()) {
        meters.Bind(2, filter.meter);
    }
    std::vector<Meter> found;
    while (meters.Step()) {
        found.push_back({meters.Whole(0), meters.Text(1), meters.Text(2), meters.Text(3)});
    }
    return found;
}

// An absent limit becomes the smallest or largest int64_t, so one SQL text serves open and closed
// ranges. From 1000 until 2000 takes in 1999 but not 2000.
void BindRange(Statement& statement, int64_t meter, const ReadingFilter& filter)
{
    statement.Bind(1, meter)
        .Bind(2, filter.from.value_or(std::numeric_limits<int64_t>::min()))
        .Bind(3, filter.until.value_or(std::numeric_limits<int64_t>::max()));
}

}  // namespace

void ForEachReading(collect::Database& db, const ReadingFilter& filter,
                    const std::function<bool(const ReadingRow&)>& row)
{
    Statement readings(db, kReadings);
    for (const Meter& meter : MetersOf(db, filter)) {
        BindRange(readings, meter.id, filter);
        // One object serves all readings of the meter and is overwritten at each step, so a
        // callback that keeps a row has to copy it.
        ReadingRow reading;
        reading.station = meter.station;
        reading.serial = meter.serial;
        reading.name = meter.name;
        while (readings.Step()) {
            reading.seq = readings.Whole(0);
            reading.time = readings.Whole(1);
            reading.wavelength = readings.Whole(2);
            reading.power = readings.MaybeDecimal(3);
            reading.irradiance = readings.MaybeDecimal(4);
            reading.temperature = readings.MaybeDecimal(5);
            if (!row(reading)) {
                // Ends the whole walk, not just this meter.
                readings.Reset();
                return;
            }
        }
        readings.Reset();
    }
}

std::vector<MeterSummary> Summarise(collect::Database& db, const ReadingFilter& filter)
{
    Statement counts(db, kCounts);
    Statement gaps(db, kGaps);
    std::vector<MeterSummary> summaries;
    for (const Meter& meter : MetersOf(db, filter)) {
        BindRange(counts, meter.id, filter);
        counts.Step();
        MeterSummary summary;
        summary.readings = counts.Whole(0);
        if (summary.readings == 0) {
            counts.Reset();
            continue;
        }
        summary.station = meter.station;
        summary.serial = meter.serial;
        summary.name = meter.name;
        summary.firstSeq = counts.Whole(1);
        summary.lastSeq = counts.Whole(2);
        summary.firstTime = counts.Whole(3);
        summary.lastTime = counts.Whole(4);
        // With seqs 1 to 10 and 6 of them stored, 10 - 1 + 1 - 6 = 4 are missing. Under a time
        // filter, both ends are those within the range.
        summary.missing = summary.lastSeq - summary.firstSeq + 1 - summary.readings;
        counts.Reset();
        if (summary.missing > 0) {
            // The same range applies, so the first row has no predecessor and yields no gap;
            // stored seqs 4 and 8 yield (5, 7).
            BindRange(gaps, meter.id, filter);
            // The size is tested first, so no further row is fetched once the list is full.
            while (summary.gaps.size() < kMostGapsListed && gaps.Step()) {
                summary.gaps.emplace_back(gaps.Whole(0), gaps.Whole(1));
            }
            gaps.Reset();
        }
        summaries.push_back(std::move(summary));
    }
    return summaries;
}

}  // namespace tavrin::query
