// What `tavrin serve` is told to do: every setting with its default, the keys that the
// configuration file and the command line share, and the checks of their values.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavrin::serve {

struct ServeOptions {
    std::string broker;     // mqtt://HOST[:PORT] or mqtts://HOST[:PORT]; empty: journal only
    std::string station;    // topic segment tavrin/<station>/; only A-Z a-z 0-9 _ - kept
    double interval = 1.0;  // seconds between readings of every meter
    double sync = 1.0;      // most seconds between a journal line and its sync to disk
    std::filesystem::path dataDir;  // the journal and the acknowledged seqs, a folder per meter
    std::string caFile;             // certificate authorities that vouch for an mqtts broker
    std::string certFile;           // client certificate for mqtts, with keyFile
    std::string keyFile;
    std::string username;      // MQTT user name
    std::string password;      // MQTT password: configuration file or TAVRIN_MQTT_PASSWORD only
    std::string passwordFile;  // a file that holds the password (its first line)
    bool haDiscovery = false;  // publish Home Assistant discovery configurations
    std::string haPrefix = "homeassistant";
    bool acceptCommands = false;  // take set/wavelength and set/name from the network
    std::string metricsListen;    // ADDRESS:PORT of the Prometheus endpoint; empty: none
};

// A broker address taken apart.
struct BrokerAddress {
    bool tls = false;  // mqtts://
    std::string host;
    int port = 0;
};
BrokerAddress ParseBroker(const std::string& url, const std::string& label = "broker");

// ADDRESS:PORT ([v6 address]:PORT) taken apart.
struct ListenAddress {
    std::string host;
    int port = 0;
};
ListenAddress ParseListen(const std::string& text, const std::string& label = "metrics-listen");

enum class ValueKind { Text, Number, Switch };

// A key of the configuration file; each but the password is also a flag, --<key>.
struct OptionKey {
    const char* key;
    ValueKind kind;
    const char* help;
    bool flag;  // also on the command line
    // Takes the value's text ("true"/"false" for a switch) into the options. Throws UsageError
    // with a message that starts with `label` when the value is not accepted.
    void (*apply)(ServeOptions& options, const std::string& label, const std::string& text);
};
const std::vector<OptionKey>& OptionKeys();

// The checks that concern several settings, once all are in. Throws UsageError.
void CheckTogether(const ServeOptions& options);

// The effective configuration as a configuration file would hold it, password masked.
std::string EffectiveConfiguration(const ServeOptions& options);

}  // namespace tavrin::serve
