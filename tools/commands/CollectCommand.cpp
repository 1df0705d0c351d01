// tavrin collect: every station's readings from the MQTT broker into one SQLite database; see
// docs/collector.md.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "app/StopSignal.h"
#include "collect/CollectOptions.h"
#include "collect/Collector.h"
#include "commands/Commands.h"
#include "mqtt/MqttLink.h"
#include "service/Log.h"
#include "service/Settings.h"

namespace tavrin::cli {

namespace {

using collect::CollectOptions;
using service::Log;

// Fills the options, then either prints them or collects until a stop is requested. The default
// database is set before Apply, so that a given setting can replace it.
void RunCollect(const service::SettingsCommandLine& given)
{
    service::SetLogName("tavrin collect");
    CollectOptions options;
    options.db = collect::DefaultDatabase();
    const std::filesystem::path configFile = given.Apply(collect::CollectSettings(options));
    mqtt::TakePassword(options.broker);
    // A check run ends in this branch: no signal handler is installed and no Collector is made.
    if (given.Check()) {
        std::printf(
            "# tavrin collect: the effective configuration (from %s, the command line "
            "and the environment)\n%s",
            configFile.empty() ? "defaults" : configFile.string().c_str(),
            service::EffectiveConfiguration(collect::CollectSettings(options)).c_str());
        return;
    }
    collect::CheckTogether(options);
    mqtt::CheckTlsFilesReadable(options.broker);

    // Comes before Run, which is handed StopRequested to learn when to end.
    CatchStopSignals();
    mqtt::InitialiseMqtt();
    collect::Collector collector(options);
    Log("storing into " + options.db.string() + " what the broker " + options.broker.url +
        " hands to client " + options.clientId);
    collector.Run(StopRequested);
}

}  // namespace

void AddCollectCommand(CLI::App& app)
{
    CLI::App* collect = app.add_subcommand(
        "collect",
        "Collector: store every reading that the stations publish to an MQTT broker in one "
        "SQLite database. Ctrl-C or SIGTERM stops it cleanly.");
    // Serves only to describe the settings here; RunCollect fills options of its own.
    CollectOptions forHelp;
    auto given = std::make_shared<service::SettingsCommandLine>(
        *collect, collect::CollectSettings(forHelp), collect::DefaultCollectConfig());
    // CLI11 calls this while parsing, after AddCollectCommand has returned, so the lambda shares
    // ownership of `given` to keep it alive.
    collect->callback([given] { RunCollect(*given); });
}

}  // namespace tavrin::cli
