// tavrin watch: output power, irradiance and temperature, sample after sample.
//
// Samples fall due on a fixed clock, start + k x interval. Their values come from rounds of
// queued queries (session/ReadingRound.h): the round a sample hands out is asked a little ahead
// of it, and rounds keep going in between, so that a sample shows what the meter measured just
// before it and never a value the meter did not send. A sample whose round brought no reading
// (the meter pulled, switched off or silent) writes no row, and watch waits for the meter,
// which it follows by its adapter's serial number into whatever slot it comes back in. A
// sample the program itself came too late for (the library paused to take in an adapter, or
// the interval is shorter than a round takes) is skipped, never written late in a burst.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "TavrinComm.h"
#include "app/ArgumentValues.h"
#include "app/Errors.h"
#include "app/StopSignal.h"
#include "commands/Commands.h"
#include "output/LiveLine.h"
#include "output/Terminal.h"
#include "output/WatchRows.h"
#include "session/MeterSelection.h"
#include "session/ReadingRound.h"
#include "session/Session.h"
#include "service/UtcTime.h"

namespace tavrin::cli {

namespace {

using Clock = std::chrono::steady_clock;

struct WatchOptions {
    double interval = 1.0;              // seconds between samples
    unsigned count = 0;                 // samples to write; 0 = no limit
    double duration = 0.0;              // seconds to run; 0 = no limit
    bool all = false;                   // every attached meter, a row per meter per sample
    std::optional<WatchFormat> format;  // rows for programs even on a terminal
};

// The options as the command line gave them; empty: not given.
struct WatchArguments {
    std::string interval = "1";
    std::string count;
    std::string duration;
    bool csv = false;
    bool all = false;
    std::string format;
};

// [s] A round of queries takes about 0.1 s at 19200 baud: at shorter intervals some samples
// are skipped, and the rows come as fast as the meter answers.
constexpr double kShortestInterval = 0.1;
constexpr double kLongestInterval = 86400.0;
constexpr long kMostSamples = 1000000000;
constexpr double kLongestDuration = 1e9;

WatchOptions ReadWatchArguments(const WatchArguments& given)
{
    WatchOptions options;
    options.all = given.all;
    if (!given.format.empty()) {
        options.format = ParseWatchFormat(given.format, "--format");
        if (given.csv && options.format != WatchFormat::Csv) {
            throw UsageError("--csv and --format " + given.format + " ask for two formats");
        }
    } else if (given.csv) {
        options.format = WatchFormat::Csv;
    }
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

std::string LiveText(const MeterValues& values)
{
    char text[160];
    std::snprintf(text, sizeof text, "power %#.4g W   irradiance %#.4g W/cm2   temperature %.2f C",
                  static_cast<double>(values.power), static_cast<double>(values.irradiance),
                  static_cast<double>(values.temperature));
    return text;
}

// The meter being watched, followed by its adapter's serial number: pulled, it leaves its
// slot; plugged in again, it may come back in another one, with a new record.
class FollowedMeter {
public:
    explicit FollowedMeter(const MeterEntry& meter)
        : m_serialNumber(meter.serialNumber), m_round(meter.slot)
    {}

    // After every polling cycle: notices the slot going empty, and the meter coming back.
    void Look()
    {
        if (m_present) {
            m_present = DeviceActive(m_round.Slot()) == 1;
            m_cyclesAway = 0;
            return;
        }
        // Looking through the table takes 255 calls: every few cycles is soon enough.
        if (++m_cyclesAway % kCyclesBetweenLooks != 0) {
            return;
        }
        if (const std::optional<uint16_t> slot = FindSlotOf(m_serialNumber)) {
            m_round = ReadingRound(*slot);  // a new record: nothing of ours is queued there
            m_present = true;
        }
    }

    bool Present() const { return m_present; }

    // Whether the round asked last may have been answered by now (or no round can be).
    bool RoundMayBeDone() const
    {
        return !m_present || PollingCycles() - m_lastRoundCycle >= kFewestCyclesForRound;
    }

    // The reading of the round asked at the previous call, if there is one; asks the next.
    std::optional<MeterValues> Take()
    {
        m_lastRoundCycle = PollingCycles();
        m_lastRoundTime = Clock::now();
        return m_present ? m_round.Take(m_lastRoundCycle) : std::nullopt;
    }

    // While waiting for a sample due at `due`: asks the round it will hand out, and keeps
    // rounds going until then.
    void AskAheadOf(Clock::time_point due)
    {
        const auto now = Clock::now();
        if (RoundDueBeforeSample(PollingCycles() - m_lastRoundCycle,
                                 std::chrono::duration<double>(now - m_lastRoundTime).count(),
                                 std::chrono::duration<double>(due - now).count())) {
            Take();
        }
    }

private:
    static constexpr unsigned kCyclesBetweenLooks = 10;

    std::string m_serialNumber;
    ReadingRound m_round;
    bool m_present = true;
    unsigned m_cyclesAway = 0;  // polling cycles since the slot was seen empty
    uint64_t m_lastRoundCycle = 0;
    Clock::time_point m_lastRoundTime = Clock::now();
};

// Where the samples go: rows for programs (CSV, JSON lines, line protocol), rows of text on a
// terminal for several meters, or one live line on a terminal for one. A missing sample writes
// no row; the live line shows the gap. Stderr says when a meter went away and came back.
class WatchOutput {
public:
    enum class Mode { Live, Text, Rows };

    WatchOutput(Mode mode, WatchFormat format) : m_mode(mode), m_format(format)
    {
        if (m_mode == Mode::Rows) {
            Write(WatchHeader(m_format));
        }
    }

    // False when the reader went away (a closed pipe): nothing left to do.
    bool Sample(const WatchRow& row, std::optional<double>& gapSince, const std::string& label)
    {
        if (gapSince) {
            Notice("meter " + label + " came back at " + SecondsText(row.seconds) + " s");
            gapSince.reset();
        }
        const std::string text = service::UtcTimeText(row.time) + "  " + LiveText(row.values);
        switch (m_mode) {
            case Mode::Live:
                m_line.Show(text);
                return true;
            case Mode::Text:
                return Write(label + "  " + text + "\n");
            case Mode::Rows:
                return Write(WatchLine(m_format, row));
        }
        return true;
    }

    void Missing(double seconds, bool present, std::optional<double>& gapSince,
                 const std::string& label)
    {
        if (!gapSince) {
            gapSince = seconds;
            Notice("meter " + label + " went away at " + SecondsText(seconds) + " s (" +
                   (present ? "not answering" : "unplugged") + "); waiting for it to come back");
        }
        if (m_mode == Mode::Live) {
            m_line.Show("no reading since " + SecondsText(*gapSince) + " s: meter " + label +
                        (present ? " not answering" : " unplugged"));
        }
    }

private:
    bool Write(const std::string& text)
    {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        return !std::ferror(stdout);
    }

    // One line on stderr, below the live line rather than through it.
    void Notice(const std::string& text)
    {
        m_line.Finish();
        std::fflush(stdout);
        std::fprintf(stderr, "tavrin: watch: %s\n", text.c_str());
        std::fflush(stderr);
    }

    Mode m_mode;
    WatchFormat m_format;
    LiveLine m_line{stdout};
};

// One meter being watched, with the first sample of its gap while it lasts.
struct Watched {
    explicit Watched(const MeterEntry& entry)
        : meter(entry), followed(entry), label(MeterLabel(entry))
    {}
    MeterEntry meter;
    FollowedMeter followed;
    std::string label;
    std::optional<double> gapSince;  // [s]
};

// Polls until every meter's first reading, which each must give within kAnswerWait. Rounds
// go on for all of them meanwhile, so that each first reading is a fresh one.
std::optional<std::vector<MeterValues>> FirstReadings(std::vector<Watched>& watched)
{
    const auto roundTime = std::chrono::duration<double>(kAskAheadSeconds);
    const auto deadline = Clock::now() + kAnswerWait;
    std::vector<std::optional<MeterValues>> firsts(watched.size());
    for (Watched& w : watched) {
        w.followed.Take();  // asks the first round
    }
    auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(roundTime);
    while (!StopRequested()) {
        Poll();
        for (Watched& w : watched) {
            w.followed.Look();
        }
        const auto now = Clock::now();
        if (now < due) {
            continue;
        }
        bool all = true;
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (std::optional<MeterValues> values = watched[i].followed.Take()) {
                firsts[i] = values;
            }
            all = all && firsts[i].has_value();
        }
        if (all) {
            std::vector<MeterValues> values;
            for (const auto& first : firsts) {
                values.push_back(*first);
            }
            return values;
        }
        if (now >= deadline) {
            for (std::size_t i = 0; i < watched.size(); ++i) {
                if (!firsts[i]) {
                    throw CommandError("meter " + watched[i].label + " does not answer");
                }
            }
        }
        due = now + std::chrono::duration_cast<Clock::duration>(roundTime);
    }
    return std::nullopt;
}

WatchOutput::Mode OutputMode(const WatchOptions& options)
{
    if (options.format || !IsTerminal(stdout)) {
        return WatchOutput::Mode::Rows;
    }
    return options.all ? WatchOutput::Mode::Text : WatchOutput::Mode::Live;
}

int64_t UtcNow()
{
    return service::UnixMilliseconds(std::chrono::system_clock::now());
}

void RunWatch(const GlobalOptions& global, const WatchOptions& options)
{
    if (options.all && !global.meter.empty()) {
        throw UsageError("--all watches every meter: leave out --meter");
    }
    std::vector<Watched> watched;
    for (const MeterEntry& meter :
         options.all ? OpenAllMeters() : std::vector<MeterEntry>{OpenMeter(global.meter)}) {
        watched.emplace_back(meter);
    }
    CatchStopSignals();
    WatchOutput output(OutputMode(options), options.format.value_or(WatchFormat::Csv));
    const std::optional<std::vector<MeterValues>> firsts = FirstReadings(watched);
    if (!firsts) {
        return;
    }
    const auto rowOf = [](const Watched& w, double seconds, int64_t time,
                          const MeterValues& values) {
        return WatchRow{seconds, time, w.meter.serialNumber, w.meter.name, values};
    };

    // Samples fall due at start + k x interval. One the program itself came too late for (the
    // library paused to take in an adapter, say) is skipped, never written late in a burst.
    const auto start = Clock::now();
    const int64_t startTime = UtcNow();
    for (std::size_t i = 0; i < watched.size(); ++i) {
        if (!output.Sample(rowOf(watched[i], 0.0, startTime, (*firsts)[i]), watched[i].gapSince,
                           watched[i].label)) {
            return;
        }
    }
    const auto interval = std::chrono::duration<double>(options.interval);
    const auto dueAt = [&](uint64_t k) {
        return start + std::chrono::duration_cast<Clock::duration>(interval * k);
    };
    const auto end = start + std::chrono::duration<double>(options.duration);
    unsigned taken = 1;  // samples written; a sample no meter gave is none
    uint64_t next = 1;   // the number of the next sample due
    while (!StopRequested() && (options.count == 0 || taken < options.count) &&
           (options.duration <= 0.0 || dueAt(next) <= end)) {
        Poll();
        for (Watched& w : watched) {
            w.followed.Look();
        }
        const auto now = Clock::now();
        if (now < dueAt(next)) {
            for (Watched& w : watched) {
                w.followed.AskAheadOf(dueAt(next));
            }
            continue;
        }
        // A sample may wait half an interval for its rounds; one that cannot is skipped.
        const bool inTime = now - dueAt(next) <= interval / 2;
        bool roundsDone = true;
        for (const Watched& w : watched) {
            roundsDone = roundsDone && w.followed.RoundMayBeDone();
        }
        if (inTime && !roundsDone) {
            continue;
        }
        if (inTime) {
            const double seconds = std::chrono::duration<double>(now - start).count();
            const int64_t time = UtcNow();
            bool any = false;
            for (Watched& w : watched) {
                const std::optional<MeterValues> values = w.followed.Take();
                if (!values) {
                    output.Missing(seconds, w.followed.Present(), w.gapSince, w.label);
                } else if (!output.Sample(rowOf(w, seconds, time, *values), w.gapSince, w.label)) {
                    return;
                } else {
                    any = true;
                }
            }
            taken += any ? 1 : 0;
        }
        next = static_cast<uint64_t>((now - start) / interval) + 1;
    }
}

}  // namespace

void AddWatchCommand(CLI::App& app, const GlobalOptions& global)
{
    CLI::App* watch = app.add_subcommand(
        "watch",
        "Show output power, irradiance and temperature as they change, with the UTC time of "
        "each reading: one live line on a terminal (a row per meter with --all), CSV rows "
        "otherwise. Ctrl-C stops.");
    auto given = std::make_shared<WatchArguments>();
    watch->add_option("-i,--interval", given->interval, "Seconds between samples, 0.1 to 86400")
        ->capture_default_str();
    watch->add_option("-n,--count", given->count, "Stop after this many samples");
    watch->add_option("-d,--duration", given->duration, "Stop after this many seconds");
    watch->add_flag("--all", given->all, "Every attached meter: one row per meter per sample");
    watch->add_option("--format", given->format,
                      "Rows for programs even on a terminal: csv, json (one object per line) or "
                      "influx (InfluxDB line protocol)");
    watch->add_flag("--csv", given->csv, "CSV rows even on a terminal (--format csv)");
    watch->callback([&global, given] { RunWatch(global, ReadWatchArguments(*given)); });
}

}  // namespace tavrin::cli
