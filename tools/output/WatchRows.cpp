/*
 * Formats one meter reading as a line of CSV, JSON or InfluxDB line protocol. ParseWatchFormat
 * turns the option's text into a format, which then selects the header and the branch of
 * WatchLine; Influx rows go on to InfluxLine. The functions keep no state between calls, so the
 * caller has to write the header once, before the rows.
 */
#include "output/WatchRows.h"

#include <cmath>

#include "app/Errors.h"
#include "output/Csv.h"
#include "service/Json.h"
#include "service/UtcTime.h"

namespace tavrin::cli {

namespace {

// A float field of the line protocol: written to read back bit for bit.
std::string InfluxField(const char* key, float value)
{
    // The line protocol has no form for NaN or infinity. The empty string tells InfluxLine to
    // leave the field out.
    return std::isfinite(value) ? std::string(key) + "=" + service::JsonNumber(value) : "";
}

}  // namespace

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

WatchFormat ParseWatchFormat(const std::string& text, const std::string& label)
{
    // The match is exact: "CSV" in capitals or an empty text ends in the UsageError.
    if (text == "csv") {
        return WatchFormat::Csv;
    }
    if (text == "json") {
        return WatchFormat::Json;
    }
    if (text == "influx") {
        return WatchFormat::Influx;
    }
    throw UsageError(label + ": '" + text + "' is not csv, json or influx");
}

std::string WatchHeader(WatchFormat format)
{
    // The column order has to match the CSV branch of WatchLine.
    return format == WatchFormat::Csv ? "time_s,power_W,irradiance_W_per_cm2,temperature_C,"
                                        "time_utc,serial,name,wavelength_nm\n"
                                      : "";
}

std::string WatchLine(WatchFormat format, const WatchRow& row)
{
    const MeterValues& v = row.values;
    switch (format) {
        case WatchFormat::Csv:
            return SecondsText(row.seconds) + "," + CsvNumber(v.power) + "," +
                   CsvNumber(v.irradiance) + "," + CsvNumber(v.temperature) + "," +
                   service::UtcTimeText(row.time) + "," + CsvField(row.serial) + "," +
                   CsvField(row.name) + "," + std::to_string(v.wavelength) + "\n";
        case WatchFormat::Json:
            return service::JsonObject()
                       .Text("time", service::UtcTimeText(row.time))
                       .Text("serial", row.serial)
                       .Text("name", row.name)
                       .Number("power_W", v.power)
                       .Number("irradiance_W_per_cm2", v.irradiance)
                       .Number("temperature_C", v.temperature)
                       .Whole("wavelength_nm", v.wavelength)
                       .Done() +
                   "\n";
        case WatchFormat::Influx:
            return InfluxLine(row);
    }
    return {};
}

std::string InfluxTag(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == ',' || c == '=' || c == ' ' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            // The space is escaped, as a bare one would end the tags. The cast above keeps UTF-8
            // bytes, negative where char is signed, out of this branch.
            escaped += "\\ ";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string InfluxLine(const WatchRow& row)
{
    std::string line = "optical_power,serial=" + InfluxTag(row.serial);
    if (!row.name.empty()) {  // the protocol has no empty tag value
        line += ",name=" + InfluxTag(row.name);
    }
    // The wavelength is always written, so the field list is not empty even when all three floats
    // are left out.
    std::string fields;
    for (const std::string& field : {InfluxField("power_W", row.values.power),
                                     InfluxField("irradiance_W_per_cm2", row.values.irradiance),
                                     InfluxField("temperature_C", row.values.temperature),
                                     "wavelength_nm=" + std::to_string(row.values.wavelength)}) {
        if (!field.empty()) {
            fields += (fields.empty() ? "" : ",") + field;
        }
    }
    // Six zeros appended as text turn milliseconds into nanoseconds without a multiplication that
    // could overflow: 1500 becomes 1500000000.
    return line + " " + fields + " " + std::to_string(row.time) + "000000\n";
}

}  // namespace tavrin::cli
