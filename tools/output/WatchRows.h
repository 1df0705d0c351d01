// The rows of tavrin watch for other programs: CSV, JSON lines and the InfluxDB line protocol,
// one row per meter per sample, each with the UTC time of the reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "session/ReadingRound.h"

namespace tavrin::cli {

enum class WatchFormat { Csv, Json, Influx };

// "csv", "json" or "influx"; throws UsageError naming `label` for anything else.
WatchFormat ParseWatchFormat(const std::string& text, const std::string& label);

// One meter's reading at one sample.
struct WatchRow {
    double seconds = 0.0;  // since the first sample
    int64_t time = 0;      // when it was taken [ms since 1970, UTC]
    std::string serial;    // the adapter's serial number
    std::string name;      // the user's name for the meter; the serial number until one is set
    MeterValues values;
};

// Seconds since the first sample as rows and notices write them: "12.345".
std::string SecondsText(double seconds);

// The header line (CSV only; empty otherwise), and each row as a line, line end included.
// The CSV's first four columns are those of the one-meter rows before the others were added.
std::string WatchHeader(WatchFormat format);
std::string WatchLine(WatchFormat format, const WatchRow& row);

// optical_power,serial=...,name=... power_W=...,irradiance_W_per_cm2=...,temperature_C=...,
// wavelength_nm=... <ns>: a field the meter sent as no number is left out. Tag values have
// their commas, equals signs, spaces and backslashes escaped; a control character, which the
// protocol cannot carry, is written as a space.
std::string InfluxLine(const WatchRow& row);
// A tag key or value (also a field key) with the protocol's escapes.
std::string InfluxTag(std::string_view text);

}  // namespace tavrin::cli
