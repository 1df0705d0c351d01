// What `tavrin collect` is told to do: the broker as tavrin serve reaches it, the database and
// the client ID under which the broker keeps the collector's session.
#pragma once

#include <filesystem>
#include <string>

#include "mqtt/BrokerOptions.h"
#include "service/Settings.h"

namespace tavrin::collect {

struct CollectOptions {
    mqtt::BrokerOptions broker;
    std::filesystem::path db;  // the SQLite database
    // The broker keeps what arrives for this ID while the collector is away: one ID per
    // collector, the same at every start.
    std::string clientId = "tavrin-collect";
};

// The settings of tavrin collect, bound to `options`.
service::Settings CollectSettings(CollectOptions& options);

// $XDG_STATE_HOME/tavrin/collect.sqlite3 (~/.local/state/...) on Linux,
// %LOCALAPPDATA%\Norvane\TavrinComm\collect.sqlite3 on Windows.
std::filesystem::path DefaultDatabase();

// $XDG_CONFIG_HOME/tavrin/collect.toml (~/.config/...) on Linux,
// %APPDATA%\Norvane\TavrinComm\collect.toml on Windows.
std::filesystem::path DefaultCollectConfig();

// The checks that concern several settings, once all are in. Throws UsageError.
void CheckTogether(const CollectOptions& options);

}  // namespace tavrin::collect
