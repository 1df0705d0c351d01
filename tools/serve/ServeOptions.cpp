/*
 * Builds the table that ties each key to one field of a ServeOptions, with a setter that checks a
 * text before it is used and a getter that writes the field back as text. A refused value ends in
 * a UsageError that starts with the label the caller gave. The lambdas hold the options by
 * reference, so the ServeOptions must outlive the table. CheckTogether belongs after the setters
 * have run, since it looks at the broker options as a whole.
 */
#include "serve/ServeOptions.h"

#include <cstdio>

#include "app/ArgumentValues.h"
#include "app/Errors.h"
#include "mqtt/Addresses.h"
#include "serve/Topics.h"
#include "service/Places.h"

namespace tavrin::serve {

namespace {

using cli::UsageError;
using service::Setting;
using service::ValueKind;

// Both ends are allowed. The help texts in ServeSettings repeat these numbers in words, so change
// them together.
constexpr double kShortestInterval = 0.1;  // [s]
constexpr double kLongestInterval = 3600.0;
constexpr double kShortestSync = 0.1;
constexpr double kLongestSync = 3600.0;

double Between(const std::string& label, const std::string& text, double lowest, double highest,
               const char* unit)
{
    const double value = cli::DecimalNumber(label, text);
    // The range is tested in the positive and then negated so that a NaN is refused too: every
    // comparison with it is false, and "value < lowest || value > highest" would let it pass.
    if (!(value >= lowest && value <= highest)) {
        char message[120];
        std::snprintf(message, sizeof message, " must be from %g to %g %s", lowest, highest, unit);
        throw UsageError(label + message);
    }
    return value;
}

// Only the exact lower-case words count: "True", "1" and "yes" are refused.
bool Switch(const std::string& label, const std::string& text)
{
    if (text != "true" && text != "false") {
        throw UsageError(label + ": '" + text + "' is neither true nor false");
    }
    return text == "true";
}

// Any text a topic level may start with: no wildcard, no NUL.
std::string TopicPrefix(const std::string& label, const std::string& text)
{
    // The length 3 is needed because the set holds a NUL, where a plain C string would end. The
    // test for an empty text comes first, since front() and back() need a character. "home/ha"
    // passes, "home/" does not.
    if (text.empty() || text.find_first_of(std::string("+#\0", 3)) != std::string::npos ||
        text.front() == '/' || text.back() == '/') {
        throw UsageError(label + ": '" + text +
                         "' is no topic prefix (no + or #, no / at either end)");
    }
    return text;
}

// %g drops trailing zeros: 1.0 gives "1", 0.5 gives "0.5".
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Flag(bool value)
{
    return value ? "true" : "false";
}

}  // namespace

service::Settings ServeSettings(ServeOptions& o)
{
    service::Settings settings = mqtt::BrokerSettings(o.broker);
    // clang-format off
    const service::Settings station = {
        {"station", ValueKind::Text, "This PC's name in the topics tavrin/STATION/...; default the host name", true,
         [&o](const std::string& label, const std::string& text) {
             // The field takes the reduced name, so "Lab 2" is kept as "Lab2". The test that
             // follows looks at the result, which also refuses a text such as "..." that is not
             // empty but loses all its characters.
             o.station = SafeSegment(text);
             if (o.station.empty()) {
                 throw UsageError(label + ": '" + text + "' has none of the characters A-Z a-z 0-9 _ -");
             }
         },
         [&o] { return o.station; }},
        {"interval", ValueKind::Number, "Seconds between readings, 0.1 to 3600", true,
         [&o](const std::string& label, const std::string& text) {
             o.interval = Between(label, text, kShortestInterval, kLongestInterval, "seconds");
         },
         [&o] { return Number(o.interval); }},
        {"sync", ValueKind::Number, "Most seconds between a reading and its sync to disk, 0.1 to 3600", true,
         [&o](const std::string& label, const std::string& text) {
             o.sync = Between(label, text, kShortestSync, kLongestSync, "seconds");
         },
         [&o] { return Number(o.sync); }},
        {"data-dir", ValueKind::Text, "Folder of the journal, a folder per meter", true,
         [&o](const std::string& label, const std::string& text) {
             if (text.empty()) {
                 throw UsageError(label + ": an empty path names no file");
             }
             o.dataDir = text;
         },
         [&o] { return o.dataDir.string(); }},
        {"ha-discovery", ValueKind::Switch, "Publish Home Assistant discovery configurations", true,
         [&o](const std::string& label, const std::string& text) {
             o.haDiscovery = Switch(label, text);
         },
         [&o] { return Flag(o.haDiscovery); }},
        {"ha-prefix", ValueKind::Text, "Home Assistant's discovery prefix", true,
         [&o](const std::string& label, const std::string& text) {
             o.haPrefix = TopicPrefix(label, text);
         },
         [&o] { return o.haPrefix; }},
        {"accept-commands", ValueKind::Switch, "Take set/wavelength and set/name from the broker", true,
         [&o](const std::string& label, const std::string& text) {
             o.acceptCommands = Switch(label, text);
         },
         [&o] { return Flag(o.acceptCommands); }},
        {"metrics-listen", ValueKind::Text, "ADDRESS:PORT of the Prometheus endpoint /metrics", true,
         [&o](const std::string& label, const std::string& text) {
             // Called before the assignment, so a text it throws on leaves the field as it was.
             // The field keeps the text as given, not a parsed form.
             mqtt::ParseListen(text, label);
             o.metricsListen = text;
         },
         [&o] { return o.metricsListen; }},
    };
    // clang-format on
    settings.insert(settings.end(), station.begin(), station.end());
    return settings;
}

std::filesystem::path DefaultDataDir()
{
    return service::StateFolder() / "readings";
}

std::filesystem::path DefaultConfigFile()
{
    return service::ConfigFolder() / "serve.toml";
}

void CheckTogether(const ServeOptions& options)
{
    mqtt::CheckBroker(options.broker);
}

}  // namespace tavrin::serve
