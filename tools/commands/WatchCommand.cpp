// tavrin watch: output power, irradiance and temperature, sample after sample.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <thread>

#include "TavrinComm.h"
#include "app/ArgumentValues.h"
#include "app/Errors.h"
#include "app/StopSignal.h"
#include "commands/Commands.h"
#include "output/Csv.h"
#include "output/LiveLine.h"
#include "output/Terminal.h"
#include "session/MeterSelection.h"
#include "session/Session.h"

namespace tavrin::cli {

namespace {

using Clock = std::chrono::steady_clock;

struct WatchOptions {
    double interval = 1.0;  // seconds between samples
    unsigned count = 0;     // samples to take; 0 = no limit
    double duration = 0.0;  // seconds to run; 0 = no limit
    bool csv = false;       // CSV even on a terminal
};

// The options as the command line gave them; empty: not given.
struct WatchArguments {
    std::string interval = "1";
    std::string count;
    std::string duration;
    bool csv = false;
};

constexpr double kShortestInterval = 0.1;  // [s]; a sample takes some 30 ms on the line
constexpr double kLongestInterval = 86400.0;
constexpr long kMostSamples = 1000000000;
constexpr double kLongestDuration = 1e9;

WatchOptions ReadWatchArguments(const WatchArguments& given)
{
    WatchOptions options;
    options.csv = given.csv;
    options.interval = DecimalNumber("--interval", given.interval);
    if (!(options.interval >= kShortestInterval && options.interval <= kLongestInterval)) {
        throw UsageError("--interval must be from 0.1 to 86400 seconds");
    }
    if (!given.count.empty()) {
        const long count = WholeNumber("--count", given.count);
        if (count < 1 || count > kMostSamples) {
            throw UsageError("--count must be from 1 to 1000000000 samples");
        }
        options.count = static_cast<unsigned>(count);
    }
    if (!given.duration.empty()) {
        options.duration = DecimalNumber("--duration", given.duration);
        if (!(options.duration >= kShortestInterval && options.duration <= kLongestDuration)) {
            throw UsageError("--duration must be from 0.1 to 1000000000 seconds");
        }
    }
    return options;
}

struct Sample {
    float power = 0.0f;        // [W]
    float irradiance = 0.0f;   // [W/cm^2]
    float temperature = 0.0f;  // [deg C]
};

// Hands out the answers to the previous round of queries and queues the next round.
Sample Collect(uint16_t slot)
{
    Sample sample;
    GetOutputPower(slot, &sample.power);
    RequestIrradiance(slot, &sample.irradiance);
    RequestTemperature(slot, &sample.temperature);
    return sample;
}

std::string LiveText(const Sample& sample)
{
    char text[160];
    std::snprintf(text, sizeof text, "power %#.4g W   irradiance %#.4g W/cm2   temperature %.2f C",
                  static_cast<double>(sample.power), static_cast<double>(sample.irradiance),
                  static_cast<double>(sample.temperature));
    return text;
}

// Sleeps until `until`, waking early when the user stops the command.
void WaitUntil(Clock::time_point until)
{
    while (!StopRequested() && Clock::now() < until) {
        std::this_thread::sleep_until(
            std::min(until, Clock::now() + std::chrono::milliseconds(50)));
    }
}

void RunWatch(const GlobalOptions& global, const WatchOptions& options)
{
    const MeterEntry meter = OpenMeter(global.meter);
    CatchStopSignals();
    const bool live = !options.csv && IsTerminal(stdout);
    LiveLine line(stdout);
    CsvWriter csv(stdout);
    if (!live) {
        csv.Row({"time_s", "power_W", "irradiance_W_per_cm2", "temperature_C"});
    }

    // The queries wait in the queue between samples and go out when the next sample settles,
    // so each sample is measured when it is shown, not one interval earlier.
    Collect(meter.slot);
    const auto start = Clock::now();
    const auto interval = std::chrono::duration<double>(options.interval);
    const auto end = start + std::chrono::duration<double>(options.duration);
    for (unsigned taken = 0; !StopRequested(); ++taken) {
        if (options.count != 0 && taken >= options.count) {
            break;
        }
        const auto due = start + std::chrono::duration_cast<Clock::duration>(interval * taken);
        if (options.duration > 0.0 && due > end) {
            break;
        }
        WaitUntil(due);
        if (StopRequested()) {
            break;
        }
        if (!Settle(meter.slot)) {
            line.Finish();
            throw CommandError("meter " + MeterLabel(meter) + " stopped answering");
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const Sample sample = Collect(meter.slot);
        if (live) {
            line.Show(LiveText(sample));
        } else {
            char time[32];
            std::snprintf(time, sizeof time, "%.3f", seconds);
            csv.Row({time, CsvNumber(sample.power), CsvNumber(sample.irradiance),
                     CsvNumber(sample.temperature)});
            if (!csv.Good()) {
                return;  // the reader went away (a closed pipe): nothing left to do
            }
        }
    }
}

}  // namespace

void AddWatchCommand(CLI::App& app, const GlobalOptions& global)
{
    CLI::App* watch = app.add_subcommand(
        "watch",
        "Show output power, irradiance and temperature as they change: one live line "
        "on a terminal, CSV rows otherwise. Ctrl-C stops.");
    auto given = std::make_shared<WatchArguments>();
    watch->add_option("-i,--interval", given->interval, "Seconds between samples, 0.1 to 86400")
        ->capture_default_str();
    watch->add_option("-n,--count", given->count, "Stop after this many samples");
    watch->add_option("-d,--duration", given->duration, "Stop after this many seconds");
    watch->add_flag("--csv", given->csv, "CSV rows even on a terminal");
    watch->callback([&global, given] { RunWatch(global, ReadWatchArguments(*given)); });
}

}  // namespace tavrin::cli
