// tavrin log: the meter's whole data log as CSV, or with --count only its size.
//
// The meter walks its log with a cursor of its own: "Num?" puts it on the first reading,
// "Dat?" sends the reading under it, "Next" moves it on, and past the last reading "Dat?"
// answers "End Of Datalog". All three are synchronous exchanges, so the download runs without
// polling cycles and nothing else is sent to the meter in between.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "TavrinComm.h"
#include "app/Errors.h"
#include "app/StopSignal.h"
#include "commands/Commands.h"
#include "output/LiveLine.h"
#include "output/Terminal.h"
#include "session/MeterSelection.h"
#include "session/Session.h"
#include "session/StoredReading.h"

namespace tavrin::cli {

namespace {

using Clock = std::chrono::steady_clock;

// The log is counted in 16 bits; a meter that never says "end" cannot keep us forever.
constexpr unsigned kMostReadings = 65535;

struct LogOptions {
    bool countOnly = false;
    std::string file;  // empty: standard output
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// "cannot write PATH: No such file or directory", with the reason the system gave.
CommandError CannotWrite(const std::string& what, int error)
{
    return CommandError("cannot write " + what +
                        (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
}

// Says whether `path` can be written before the meter is asked, so that a wrong path costs no
// download. Appending neither truncates a file that is there nor changes it; a file made by
// the check is removed again.
void CheckWritable(const std::string& path)
{
    std::error_code ignored;
    const bool existed = std::filesystem::exists(path, ignored);
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        throw CannotWrite(path, errno);
    }
    std::fclose(file);
    if (!existed) {
        std::filesystem::remove(path, ignored);
    }
}

bool ReadStored(uint16_t slot, StoredReading& r)
{
    return RequestStoredReading(slot, &r.number, &r.wavelength, &r.power, &r.irradiance, &r.channel,
                                &r.dateCode) == 1;
}

class Progress {
public:
    Progress(bool shown, unsigned total) : m_line(stderr), m_shown(shown), m_total(total) {}

    void Update(unsigned done)
    {
        if (!m_shown) {
            return;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
        const bool estimated = done >= 2 && done < m_total;
        const double left = estimated ? elapsed / done * (m_total - done) : 0.0;
        m_line.Show(ProgressText(done, m_total, left, estimated));
    }
    void Finish() { m_line.Finish(); }

private:
    LiveLine m_line;
    bool m_shown;
    unsigned m_total;
    Clock::time_point m_start = Clock::now();
};

uint16_t CountReadings(const MeterEntry& meter)
{
    uint16_t count = 0;
    if (!Settle(meter.slot) ||
        !Exchange([&] { return RequestNumStoredReadings(meter.slot, &count) == 1; })) {
        throw CommandError("meter " + MeterLabel(meter) + " does not answer");
    }
    return count;
}

// Reads the log from the start (CountReadings() put the meter's cursor there) into `out`.
// Returns how many readings were written; throws when the meter stops answering midway.
unsigned Download(const MeterEntry& meter, unsigned total, std::FILE* out, Progress& progress)
{
    const uint16_t slot = meter.slot;
    std::fprintf(out, "%s\n", StoredReadingHeader());
    unsigned done = 0;
    progress.Update(done);
    while (done < kMostReadings && !StopRequested()) {
        StoredReading reading;
        bool got = ReadStored(slot, reading);
        if (!got && done < total) {
            // The log is not at its end yet, so this was a lost or garbled reply, not "End Of
            // Datalog". The cursor has not moved: ask again once the line is quiet.
            got = Settle(slot) && ReadStored(slot, reading);
        }
        if (!got) {
            break;
        }
        std::fprintf(out, "%s\n", StoredReadingRow(reading).c_str());
        // Each row as it comes: a reader of the pipe sees the download go on, and a row the
        // meter sent is out before Ctrl+C could cut the program short.
        std::fflush(out);
        ++done;
        progress.Update(done);
        if (!Exchange([&] { return RequestNextStoredReading(slot) == 1; })) {
            progress.Finish();
            throw CommandError("meter " + MeterLabel(meter) + " stopped answering after " +
                               std::to_string(done) + " of " + std::to_string(total) + " readings");
        }
    }
    return done;
}

void RunLog(const GlobalOptions& global, const LogOptions& options)
{
    PreferFastTiming();
    if (!options.file.empty()) {
        CheckWritable(options.file);
    }
    const MeterEntry meter = OpenMeter(global.meter);
    const uint16_t total = CountReadings(meter);
    if (options.countOnly) {
        std::printf("%u\n", total);
        return;
    }

    std::unique_ptr<std::FILE, FileCloser> file;
    std::FILE* out = stdout;
    if (!options.file.empty()) {
        file.reset(std::fopen(options.file.c_str(), "w"));
        if (!file) {
            throw CannotWrite(options.file, errno);
        }
        out = file.get();
    }
    CatchStopSignals();
    // The bar goes to stderr, and only when it would not run through the rows on screen.
    const bool showProgress = IsTerminal(stderr) && (out != stdout || !IsTerminal(stdout));
    Progress progress(showProgress, total);
    const unsigned done = Download(meter, total, out, progress);
    progress.Finish();

    errno = 0;
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        throw CannotWrite(options.file.empty() ? "the output" : options.file, errno);
    }
    if (StopRequested()) {
        throw CommandError("stopped after " + std::to_string(done) + " of " +
                           std::to_string(total) + " readings");
    }
    if (done < total) {
        throw CommandError("meter " + MeterLabel(meter) + " ended its log after " +
                           std::to_string(done) + " of " + std::to_string(total) + " readings");
    }
}

}  // namespace

void AddLogCommand(CLI::App& app, const GlobalOptions& global)
{
    CLI::App* log = app.add_subcommand(
        "log",
        "Download the meter's data log as CSV (a progress bar on a terminal), or count "
        "its readings with --count");
    auto options = std::make_shared<LogOptions>();
    CLI::Option* count =
        log->add_flag("-c,--count", options->countOnly, "Only print the number of stored readings");
    log->add_option("-o,--output", options->file, "Write the CSV to this file, not stdout")
        ->excludes(count);
    log->callback([&global, options] { RunLog(global, *options); });
}

}  // namespace tavrin::cli
