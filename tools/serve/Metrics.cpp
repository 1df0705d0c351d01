/*
 * Builds the metrics page from a table in which each row holds a metric's name, type, help text
 * and a function that reads its value from a board entry. MetricsText() walks the table and, for
 * each row, the meters, then adds the station's own connection state. It keeps no state between
 * calls and works only on what it is handed, so a new per-meter metric needs just one more row.
 */
#include "serve/Metrics.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace tavrin::serve {

namespace {

// A label value: backslash, double quote and line feed escaped.
std::string LabelValue(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '"') {
            escaped += '\\';
            escaped += c;
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Not-a-number and the infinities are spelled as the exposition format wants them, since printf
// would write "nan" and "inf". Nine significant digits are enough to tell any two float readings
// apart.
std::string SampleValue(double value)
{
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Rows with needsReading leave a meter out until it has values, so a meter that has not been read
// does not appear as a real 0.
struct MeterMetric {
    const char* name;
    const char* type;
    const char* help;
    bool needsReading;  // shown only once the meter has given a reading
    std::function<double(const BoardEntry&)> value;
};

// clang-format off
const MeterMetric kMeterMetrics[] = {
    {"tavrin_optical_power_watts", "gauge", "Output power of the meter's latest reading [W].", true,
     [](const BoardEntry& e) { return static_cast<double>(e.power); }},
    {"tavrin_irradiance_watts_per_square_meter", "gauge", "Irradiance of the meter's latest reading [W/m^2].", true,
     [](const BoardEntry& e) { return static_cast<double>(e.irradiance) * 10000.0; }},
    {"tavrin_head_temperature_celsius", "gauge", "Head temperature of the meter's latest reading [deg C].", true,
     [](const BoardEntry& e) { return static_cast<double>(e.temperature); }},
    {"tavrin_meter_up", "gauge", "1 while the meter is attached and served, else 0.", false,
     [](const BoardEntry& e) { return e.card.online ? 1.0 : 0.0; }},
    {"tavrin_readings_total", "counter", "Readings in the meter's journal (its last seq).", false,
     [](const BoardEntry& e) { return static_cast<double>(e.written); }},
    {"tavrin_mqtt_backlog_readings", "gauge", "Journaled readings the broker has not acknowledged yet.", false,
     [](const BoardEntry& e) {
         // The counts are unsigned, so the comparison comes first: 40 written and 37 acknowledged
         // give 3, while 5 and 7 give 0 and not a huge number.
         return static_cast<double>(e.written > e.acknowledged ? e.written - e.acknowledged : 0);
     }},
};
// clang-format on

}  // namespace

std::string MetricsText(const std::string& station, const std::map<std::string, BoardEntry>& meters,
                        bool connected)
{
    const std::string stationLabel = "station=\"" + LabelValue(station) + "\"";
    std::string text;
    // Metrics form the outer loop because the format wants the samples of one metric together
    // under its HELP and TYPE lines.
    for (const MeterMetric& metric : kMeterMetrics) {
        text += std::string("# HELP ") + metric.name + " " + metric.help + "\n";
        text += std::string("# TYPE ") + metric.name + " " + metric.type + "\n";
        for (const auto& [segment, entry] : meters) {
            if (metric.needsReading && !entry.haveValues) {
                continue;
            }
            // Name and wavelength are labels, so changing either starts a new time series in
            // Prometheus.
            text += std::string(metric.name) + "{" + stationLabel + ",serial=\"" +
                    LabelValue(entry.card.serial) + "\",name=\"" + LabelValue(entry.card.name) +
                    "\",wavelength=\"" + std::to_string(entry.card.wavelength) + "\"} " +
                    SampleValue(metric.value(entry)) + "\n";
        }
    }
    text += "# HELP tavrin_mqtt_connected 1 while the station is connected to its MQTT broker.\n";
    text += "# TYPE tavrin_mqtt_connected gauge\n";
    text += "tavrin_mqtt_connected{" + stationLabel + "} " + (connected ? "1" : "0") + "\n";
    return text;
}

}  // namespace tavrin::serve
