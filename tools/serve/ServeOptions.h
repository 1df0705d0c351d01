// What `tavrin serve` is told to do: every setting with its default, the keys that the
// configuration file and the command line share, and the checks of their values.
#pragma once

#include <filesystem>
#include <string>

#include "mqtt/BrokerOptions.h"
#include "service/Settings.h"

namespace tavrin::serve {

struct ServeOptions {
    mqtt::BrokerOptions broker;     // the broker and how to reach it; no URL: journal only
    std::string station;            // topic segment tavrin/<station>/; only A-Z a-z 0-9 _ - kept
    double interval = 1.0;          // seconds between readings of every meter
    double sync = 1.0;              // most seconds between a journal line and its sync to disk
    std::filesystem::path dataDir;  // the journal and the acknowledged seqs, a folder per meter
    bool haDiscovery = false;       // publish Home Assistant discovery configurations
    std::string haPrefix = "homeassistant";
    bool acceptCommands = false;  // take set/wavelength and set/name from the network
    std::string metricsListen;    // ADDRESS:PORT of the Prometheus endpoint; empty: none
};

// The settings of tavrin serve, bound to `options`: the broker's, then the station's.
service::Settings ServeSettings(ServeOptions& options);

// $XDG_STATE_HOME/tavrin/readings (~/.local/state/...) on Linux,
// %LOCALAPPDATA%\Norvane\TavrinComm\readings on Windows.
std::filesystem::path DefaultDataDir();

// $XDG_CONFIG_HOME/tavrin/serve.toml (~/.config/...) on Linux,
// %APPDATA%\Norvane\TavrinComm\serve.toml on Windows.
std::filesystem::path DefaultConfigFile();

// The checks that concern several settings, once all are in. Throws UsageError.
void CheckTogether(const ServeOptions& options);

}  // namespace tavrin::serve
