// tavrin query: the readings that tavrin collect stored, as CSV or JSON lines, or a summary per
// meter with the gaps in its seq; see docs/collector.md.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/Errors.h"
#include "collect/CollectOptions.h"
#include "collect/ReadingStore.h"
#include "collect/Sqlite.h"
#include "commands/Commands.h"
#include "query/QueryOutput.h"
#include "query/ReadingQuery.h"
#include "service/UtcTime.h"

namespace tavrin::cli {

namespace {

// The arguments as typed. An empty string means the option was not given: no limit for station,
// from and to, the default database for db.
struct QueryArguments {
    std::string db;
    std::string station;
    std::string from;
    std::string to;
    std::string format = "csv";
    bool summary = false;
};

// --from TIME: the first moment TIME names; --to TIME: the last (a day, a minute, ...).
std::optional<int64_t> Bound(const std::string& label, const std::string& text, bool end)
{
    if (text.empty()) {
        return std::nullopt;
    }
    const auto span = service::ParseIsoTime(text);
    if (!span) {
        throw UsageError(label + ": '" + text +
                         "' is not an ISO-8601 date or time such as 2025-03-14 or "
                         "2025-03-14T09:26:53Z");
    }
    // The end bound is the first moment after the named span: "2025-03-14" as --to gives the start
    // of 15 March, so the whole day lies before it.
    return end ? span->start + span->length : span->start;
}

// False means that stdout no longer takes output, for example because the reader of a pipe has
// gone. As stdio buffers, this can show some lines later than the cause.
bool Write(const std::string& line)
{
    return std::fputs(line.c_str(), stdout) >= 0;
}

void RunQuery(const GlobalOptions& global, const QueryArguments& given)
{
    using namespace query;
    // Format and times are parsed before the database is touched, so a usage error is reported
    // even where there is no database.
    const QueryFormat format = ParseQueryFormat(given.format, "--format");
    ReadingFilter filter;
    filter.station = given.station;
    // The global meter option serves as a plain text filter here; no meter is opened.
    filter.meter = global.meter;
    filter.from = Bound("--from", given.from, false);
    filter.until = Bound("--to", given.to, true);
    // Equal bounds are refused too, since they leave no time between them. --from 2025-03-15 with
    // --to 2025-03-14 gives two equal bounds and fails, while the same day for both gives a span
    // of one day and passes.
    if (filter.from && filter.until && *filter.from >= *filter.until) {
        throw UsageError("--from must come before --to");
    }
    const std::filesystem::path file =
        given.db.empty() ? collect::DefaultDatabase() : std::filesystem::path(given.db);
    if (!std::filesystem::exists(file)) {
        throw CommandError("no database at " + file.string() +
                           " (tavrin collect makes it; --db names another)");
    }
    collect::Database db(file, collect::Database::Mode::Read);
    // Comes before the header is written, so that a database refused here leaves no partial output
    // behind.
    collect::CheckReadable(db);

    bool any = false;
    if (given.summary) {
        Write(SummaryHeader(format));
        for (const MeterSummary& summary : Summarise(db, filter)) {
            any = true;
            if (!Write(SummaryLine(format, summary))) {
                return;
            }
        }
    } else {
        Write(ReadingHeader(format));
        ForEachReading(db, filter, [&](const ReadingRow& row) {
            // Set before the write, so a row that was found but could not be written still counts
            // and the "holds no readings" error below stays away. The lambda hands the result of
            // the write back to ForEachReading().
            any = true;
            return Write(ReadingLine(format, row));
        });
    }
    std::fflush(stdout);
    // Tells an unknown station or meter from a quiet period. When nothing matched and a station or
    // meter was named, the search is repeated without the time bounds: if that finds readings, the
    // header alone is a valid answer; if not, the name is reported as an error. An empty result
    // without such a filter is no error.
    if (!any && (!filter.station.empty() || !filter.meter.empty()) &&
        Summarise(db, {filter.station, filter.meter, std::nullopt, std::nullopt}).empty()) {
        throw CommandError(
            "the database holds no readings of " +
            (filter.meter.empty() ? std::string("any meter") : "a meter '" + filter.meter + "'") +
            (filter.station.empty() ? "" : " at station '" + filter.station + "'"));
    }
}

}  // namespace

void AddQueryCommand(CLI::App& app, const GlobalOptions& global)
{
    CLI::App* query = app.add_subcommand(
        "query",
        "The readings that tavrin collect stored: CSV with the journal's columns plus station, "
        "JSON lines, or a summary per meter with the gaps in its seq.");
    // Shared with the callback, because CLI11 fills these fields while parsing, after this
    // function has returned.
    auto given = std::make_shared<QueryArguments>();
    query->add_option("--db", given->db,
                      "The database (default " + collect::DefaultDatabase().string() + ")");
    query->add_option("--station", given->station, "Only this station's meters");
    query->add_option("--from", given->from,
                      "Readings from this UTC date or time on (2025-03-14, 2025-03-14T09:26)");
    query->add_option("--to", given->to,
                      "Readings up to the end of this UTC date or time (the whole day, minute...)");
    query->add_option("--format", given->format, "csv (default) or json (one object per line)");
    query->add_flag("--summary", given->summary,
                    "Per meter: the count, the first and last reading and the gaps in seq");
    query->callback([&global, given] { RunQuery(global, *given); });
}

}  // namespace tavrin::cli
