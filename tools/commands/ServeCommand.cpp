// tavrin serve: the station service. Every meter of the PC is read at each interval, its
// readings journaled on disk and published to an MQTT broker from the journal; see
// docs/station-service.md.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "app/Errors.h"
#include "app/StopSignal.h"
#include "commands/Commands.h"
#include "serve/BrokerSide.h"
#include "serve/ConfigFile.h"
#include "serve/Log.h"
#include "serve/MeterSide.h"
#include "serve/MetricsServer.h"
#include "serve/MqttLink.h"
#include "serve/ServePlaces.h"
#include "serve/ServiceManager.h"
#include "serve/StationBoard.h"
#include "serve/Topics.h"
#include "serve/Wakeup.h"
#include "session/Session.h"

namespace tavrin::cli {

namespace {

using namespace serve;

// The command line as given: a text per key, and whether each option was there at all.
struct ServeArguments {
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> switches;
    std::map<std::string, CLI::Option*> options;
    std::string config;
    CLI::Option* configOption = nullptr;
    bool check = false;
};

// How long a stop waits for a broker that does not answer before the process ends anyway.
constexpr std::chrono::seconds kBrokerStopWait{5};

void NeedReadable(const char* key, const std::string& file)
{
    if (!file.empty() && !std::ifstream(file)) {
        throw CommandError(std::string(key) + ": cannot read " + file);
    }
}

ServeOptions Effective(const ServeArguments& given, std::string& configText)
{
    ServeOptions options;
    options.station = SafeSegment(HostName());
    if (options.station.empty()) {
        options.station = "station";
    }
    options.dataDir = DefaultDataDir();

    std::set<std::string> fromFile;
    const bool named = given.configOption->count() > 0;
    const std::filesystem::path config =
        named ? std::filesystem::path(given.config) : DefaultConfigFile();
    if (named || std::filesystem::exists(config)) {
        ReadConfigFile(config, options, fromFile);
        configText = config.string();
    }
    for (const OptionKey& key : OptionKeys()) {
        const auto option = given.options.find(key.key);
        if (option == given.options.end() || option->second->count() == 0) {
            continue;
        }
        const std::string text = key.kind == ValueKind::Switch
                                     ? (given.switches.at(key.key) ? "true" : "false")
                                     : given.texts.at(key.key);
        key.apply(options, std::string("--") + key.key, text);
    }
    if (const char* password = std::getenv("TAVRIN_MQTT_PASSWORD");
        password != nullptr && password[0] != '\0') {
        options.password = password;
    } else if (!options.passwordFile.empty()) {
        options.password = ReadPasswordFile(options.passwordFile);
    }
    CheckTogether(options);
    return options;
}

void RunServe(const ServeArguments& given)
{
    std::string configFile;
    const ServeOptions options = Effective(given, configFile);
    if (given.check) {
        std::printf(
            "# tavrin serve: the effective configuration (from %s, the command line "
            "and the environment)\n%s",
            configFile.empty() ? "defaults" : configFile.c_str(),
            EffectiveConfiguration(options).c_str());
        return;
    }
    NeedReadable("ca-file", options.caFile);
    NeedReadable("cert-file", options.certFile);
    NeedReadable("key-file", options.keyFile);

    CatchStopSignals();
    PrepareServiceProcess();
    PreferFastTiming();
    Wakeup wakeup;
    StationBoard board(wakeup);
    MeterSide meters(options, board);
    meters.OpenJournals();
    std::optional<MetricsServer> metrics;
    if (!options.metricsListen.empty()) {
        metrics.emplace(options.station, board);
        metrics->Start(ParseListen(options.metricsListen));
    }
    std::optional<BrokerSide> broker;
    if (!options.broker.empty()) {
        InitialiseMqtt();
        broker.emplace(options, board, wakeup);
        broker->Start();
    }
    char interval[32];
    std::snprintf(interval, sizeof interval, "%g", options.interval);
    Log("station " + options.station + ": journal in " + options.dataDir.string() +
        ", a reading every " + interval + " s" +
        (options.broker.empty() ? ", no broker" : ", broker " + options.broker) +
        (options.metricsListen.empty() ? "" : ", metrics on " + options.metricsListen));
    meters.Run(StopRequested, [] {
        NotifyReady();
        Log("ready");
    });
    NotifyStopping();
    Log("stopping: journal synced");
    if (broker) {
        broker->Stop(kBrokerStopWait);
    }
    if (metrics) {
        metrics->Stop();
    }
    Log("stopped");
}

}  // namespace

void AddServeCommand(CLI::App& app)
{
    CLI::App* serve = app.add_subcommand(
        "serve",
        "Station service: read every meter at each interval, journal the readings on disk and "
        "publish them to an MQTT broker. Ctrl-C or SIGTERM stops it cleanly.");
    auto given = std::make_shared<ServeArguments>();
    given->configOption =
        serve->add_option("--config", given->config,
                          "TOML configuration file (default " + DefaultConfigFile().string() + ")");
    serve->add_flag("--check", given->check,
                    "Print the effective configuration (password masked) and exit");
    for (const OptionKey& key : OptionKeys()) {
        if (!key.flag) {
            continue;
        }
        const std::string name = std::string("--") + key.key;
        if (key.kind == ValueKind::Switch) {
            given->options[key.key] =
                serve->add_flag(name + ",!--no-" + key.key, given->switches[key.key], key.help);
        } else {
            given->options[key.key] = serve->add_option(name, given->texts[key.key], key.help);
        }
    }
    serve->callback([given] { RunServe(*given); });
}

}  // namespace tavrin::cli
