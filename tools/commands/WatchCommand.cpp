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

#include "TavrinComm.h"
#include "app/ArgumentValues.h"
#include "app/Errors.h"
#include "app/StopSignal.h"
#include "commands/Commands.h"
#include "output/Csv.h"
#include "output/LiveLine.h"
#include "output/Terminal.h"
#include "session/MeterSelection.h"
#include "session/ReadingRound.h"
#include "session/Session.h"

namespace tavrin::cli {

namespace {

using Clock = std::chrono::steady_clock;

struct WatchOptions {
    double interval = 1.0;  // seconds between samples
    unsigned count = 0;     // samples to write; 0 = no limit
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

// [s] A round of queries takes about 0.1 s at 19200 baud: at shorter intervals some samples
// are skipped, and the rows come as fast as the meter answers.
constexpr double kShortestInterval = 0.1;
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

std::string LiveText(const MeterValues& values)
{
    char text[160];
    std::snprintf(text, sizeof text, "power %#.4g W   irradiance %#.4g W/cm2   temperature %.2f C",
                  static_cast<double>(values.power), static_cast<double>(values.irradiance),
                  static_cast<double>(values.temperature));
    return text;
}

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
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

// Where the samples go: CSV rows, or one live line on a terminal. A missing sample writes no
// row; the live line shows the gap. Stderr says when the meter went away and came back.
class WatchOutput {
public:
    WatchOutput(bool rows, std::string meter) : m_rows(rows), m_meter(std::move(meter))
    {
        if (m_rows) {
            m_csv.Row({"time_s", "power_W", "irradiance_W_per_cm2", "temperature_C"});
        }
    }

    // False when the reader went away (a closed pipe): nothing left to do.
    bool Sample(double seconds, const MeterValues& values)
    {
        if (m_gapSince) {
            Notice("meter " + m_meter + " came back at " + SecondsText(seconds) + " s");
            m_gapSince.reset();
        }
        if (!m_rows) {
            m_line.Show(LiveText(values));
            return true;
        }
        m_csv.Row({SecondsText(seconds), CsvNumber(values.power), CsvNumber(values.irradiance),
                   CsvNumber(values.temperature)});
        return m_csv.Good();
    }

    void Missing(double seconds, bool present)
    {
        if (!m_gapSince) {
            m_gapSince = seconds;
            Notice("meter " + m_meter + " went away at " + SecondsText(seconds) + " s (" +
                   (present ? "not answering" : "unplugged") + "); waiting for it to come back");
        }
        if (!m_rows) {
            m_line.Show("no reading since " + SecondsText(*m_gapSince) + " s: meter " + m_meter +
                        (present ? " not answering" : " unplugged"));
        }
    }

private:
    // One line on stderr, below the live line rather than through it.
    void Notice(const std::string& text)
    {
        m_line.Finish();
        std::fflush(stdout);
        std::fprintf(stderr, "tavrin: watch: %s\n", text.c_str());
        std::fflush(stderr);
    }

    bool m_rows;
    std::string m_meter;
    LiveLine m_line{stdout};
    CsvWriter m_csv{stdout};
    std::optional<double> m_gapSince;  // [s] the first sample of a gap, while it lasts
};

// Polls until the meter's first reading, which it must give within kAnswerWait.
std::optional<MeterValues> FirstReading(FollowedMeter& followed, const MeterEntry& meter)
{
    const auto roundTime = std::chrono::duration<double>(kAskAheadSeconds);
    const auto deadline = Clock::now() + kAnswerWait;
    followed.Take();  // asks the first round
    auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(roundTime);
    while (!StopRequested()) {
        Poll();
        followed.Look();
        const auto now = Clock::now();
        if (now < due) {
            continue;
        }
        if (std::optional<MeterValues> values = followed.Take()) {
            return values;
        }
        if (now >= deadline) {
            throw CommandError("meter " + MeterLabel(meter) + " does not answer");
        }
        due = now + std::chrono::duration_cast<Clock::duration>(roundTime);
    }
    return std::nullopt;
}

void RunWatch(const GlobalOptions& global, const WatchOptions& options)
{
    const MeterEntry meter = OpenMeter(global.meter);
    CatchStopSignals();
    WatchOutput output(options.csv || !IsTerminal(stdout), MeterLabel(meter));
    FollowedMeter followed(meter);
    const std::optional<MeterValues> first = FirstReading(followed, meter);
    if (!first) {
        return;
    }

    // Samples fall due at start + k x interval. One the program itself came too late for (the
    // library paused to take in an adapter, say) is skipped, never written late in a burst.
    const auto start = Clock::now();
    if (!output.Sample(0.0, *first)) {
        return;
    }
    const auto interval = std::chrono::duration<double>(options.interval);
    const auto dueAt = [&](uint64_t k) {
        return start + std::chrono::duration_cast<Clock::duration>(interval * k);
    };
    const auto end = start + std::chrono::duration<double>(options.duration);
    unsigned taken = 1;  // samples written; a sample the meter did not give is none
    uint64_t next = 1;   // the number of the next sample due
    while (!StopRequested() && (options.count == 0 || taken < options.count) &&
           (options.duration <= 0.0 || dueAt(next) <= end)) {
        Poll();
        followed.Look();
        const auto now = Clock::now();
        if (now < dueAt(next)) {
            followed.AskAheadOf(dueAt(next));
            continue;
        }
        // A sample may wait half an interval for its round; one that cannot is skipped.
        const bool inTime = now - dueAt(next) <= interval / 2;
        if (inTime && !followed.RoundMayBeDone()) {
            continue;
        }
        if (inTime) {
            const double seconds = std::chrono::duration<double>(now - start).count();
            const std::optional<MeterValues> values = followed.Take();
            if (!values) {
                output.Missing(seconds, followed.Present());
            } else if (!output.Sample(seconds, *values)) {
                return;
            } else {
                ++taken;
            }
        }
        next = static_cast<uint64_t>((now - start) / interval) + 1;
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
