// tavrin serve: the station service. Every meter of the PC is read at each interval, its
// readings journaled on disk and published to an MQTT broker from the journal; see
// docs/station-service.md.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <optional>

#include "app/Errors.h"
#include "app/StopSignal.h"
#include "commands/Commands.h"
#include "mqtt/BrokerOptions.h"
#include "mqtt/MqttLink.h"
#include "mqtt/Wakeup.h"
#include "serve/BrokerSide.h"
#include "serve/MeterSide.h"
#include "serve/MetricsServer.h"
#include "serve/ServeOptions.h"
#include "serve/ServiceManager.h"
#include "serve/StationBoard.h"
#include "serve/Topics.h"
#include "service/Log.h"
#include "service/Places.h"
#include "service/Settings.h"
#include "session/Session.h"

namespace tavrin::cli {

namespace {

using namespace serve;
using service::Log;

// How long a stop waits for a broker that does not answer before the process ends anyway.
constexpr std::chrono::seconds kBrokerStopWait{5};

// Builds the configuration in layers, and the order matters: the host name and default folder go
// in first, so that Apply() can replace them with what the user set. The password follows, and
// CheckTogether() comes last because it has to see the final values. configText receives the path
// that Apply() returns, which is empty when no file was used.
ServeOptions Effective(const service::SettingsCommandLine& given, std::string& configText)
{
    ServeOptions options;
    options.station = SafeSegment(service::HostName());
    // The station name must not be empty, so a host name of which SafeSegment() leaves nothing
    // falls back to "station".
    if (options.station.empty()) {
        options.station = "station";
    }
    options.dataDir = DefaultDataDir();
    configText = given.Apply(ServeSettings(options)).string();
    mqtt::TakePassword(options.broker);
    CheckTogether(options);
    return options;
}

void RunServe(const service::SettingsCommandLine& given)
{
    service::SetLogName("tavrin serve");
    std::string configFile;
    ServeOptions options = Effective(given, configFile);
    // The check ends here, before signals are caught, journals opened or a broker contacted.
    if (given.Check()) {
        std::printf(
            "# tavrin serve: the effective configuration (from %s, the command line "
            "and the environment)\n%s",
            configFile.empty() ? "defaults" : configFile.c_str(),
            service::EffectiveConfiguration(ServeSettings(options)).c_str());
        return;
    }
    mqtt::CheckTlsFilesReadable(options.broker);

    CatchStopSignals();
    PrepareServiceProcess();
    PreferFastTiming();
    // Locals are destroyed in reverse order, so wakeup and board must be declared before the
    // meter, metrics and broker objects that are given them.
    mqtt::Wakeup wakeup;
    StationBoard board(wakeup);
    MeterSide meters(options, board);
    meters.OpenJournals();
    // Stays empty without a listen address; the shutdown below tests for that.
    std::optional<MetricsServer> metrics;
    if (!options.metricsListen.empty()) {
        metrics.emplace(options.station, board);
        metrics->Start(mqtt::ParseListen(options.metricsListen));
    }
    std::optional<BrokerSide> broker;
    // Without a broker URL the MQTT library is not even initialised, and the readings are only
    // journaled.
    if (!options.broker.url.empty()) {
        mqtt::InitialiseMqtt();
        broker.emplace(options, board, wakeup);
        broker->Start();
    }
    char interval[32];
    // %g drops needless zeros: 60 is logged as "60" and 0.5 as "0.5", where std::to_string() would
    // give "60.000000".
    std::snprintf(interval, sizeof interval, "%g", options.interval);
    Log("station " + options.station + ": journal in " + options.dataDir.string() +
        ", a reading every " + interval + " s" +
        (options.broker.url.empty() ? ", no broker" : ", broker " + options.broker.url) +
        (options.metricsListen.empty() ? "" : ", metrics on " + options.metricsListen));
    // Blocks until StopRequested() turns true; everything after it is shutdown. The service is
    // reported ready from inside Run(), not before it, so the journals, metrics and broker have
    // been started by then.
    meters.Run(StopRequested, [] {
        NotifyReady();
        Log("ready");
    });
    NotifyStopping();
    Log("stopping: journal synced");
    // The broker is stopped after the meters have ended, so no new readings arrive while it winds
    // down. The metrics server goes last and stays up during that wait.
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
    // Serves only to declare the options on the command line and lives until this function
    // returns. The values the service runs with are put into a separate ServeOptions in
    // Effective().
    ServeOptions forHelp;
    auto given = std::make_shared<service::SettingsCommandLine>(*serve, ServeSettings(forHelp),
                                                                DefaultConfigFile());
    serve->callback([given] { RunServe(*given); });
}

}  // namespace tavrin::cli
