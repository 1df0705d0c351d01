/*
 * Builds the table of settings for the collector and checks the values put into it.
 * CollectSettings extends the broker's settings with entries that pair a setter, which validates
 * one value on its own, with a getter for the current value. CheckTogether comes last, once all
 * values are in.
 */
#include "collect/CollectOptions.h"

#include "app/Errors.h"
#include "serve/Topics.h"
#include "service/Places.h"

namespace tavrin::collect {

namespace {

using cli::UsageError;
using service::ValueKind;

// The longest client ID every MQTT 3.1.1 broker must take.
constexpr std::size_t kLongestClientId = 23;

}  // namespace

// The setters and getters hold a reference to `o`, so it must outlive the returned settings.
service::Settings CollectSettings(CollectOptions& o)
{
    service::Settings settings = mqtt::BrokerSettings(o.broker);
    settings.push_back({"db", ValueKind::Text, "The SQLite database of the readings", true,
                        [&o](const std::string& label, const std::string& text) {
                            if (text.empty()) {
                                throw UsageError(label + ": an empty path names no file");
                            }
                            o.db = text;
                        },
                        [&o] { return o.db.string(); }});
    settings.push_back(
        {"client-id", ValueKind::Text,
         "The collector's MQTT client ID, under which the broker keeps its readings while it is "
         "away (default tavrin-collect)",
         true,
         [&o](const std::string& label, const std::string& text) {
             // An ID that SafeSegment would alter is refused, not silently changed; 23 characters
             // pass the length test and 24 do not.
             if (text.empty() || text.size() > kLongestClientId ||
                 serve::SafeSegment(text) != text) {
                 throw UsageError(label + ": '" + text +
                                  "' is not 1 to 23 characters of A-Z a-z 0-9 _ -");
             }
             o.clientId = text;
         },
         [&o] { return o.clientId; }});
    return settings;
}

std::filesystem::path DefaultDatabase()
{
    return service::StateFolder() / "collect.sqlite3";
}

std::filesystem::path DefaultCollectConfig()
{
    return service::ConfigFolder() / "collect.toml";
}

void CheckTogether(const CollectOptions& options)
{
    // Comes before CheckBroker, so that a missing broker is answered with how to give one.
    if (options.broker.url.empty()) {
        throw UsageError(
            "a broker is needed: --broker mqtt://HOST[:PORT] (or broker in the "
            "configuration file)");
    }
    mqtt::CheckBroker(options.broker);
}

}  // namespace tavrin::collect
