/*
 * Formats stored readings and per-meter summaries as CSV or JSON lines. ReadingLine and
 * SummaryLine build one whole line per call, through Joined for CSV and JsonObject for JSON. The
 * headers name the CSV columns in the order in which the line functions write them, so a change to
 * one needs the same change in the other. A measurement that is missing becomes an empty CSV
 * field, but null in JSON.
 */
#include "query/QueryOutput.h"

#include "app/Errors.h"
#include "output/Csv.h"
#include "service/Json.h"
#include "service/UtcTime.h"

namespace tavrin::query {

namespace {

using cli::CsvField;
using service::JsonObject;
using service::UtcTimeText;

// A measured value with the 9 significant digits the meter's float has, as the journal and
// the payloads write it; empty when the meter sent no number.
std::string Measured(const std::optional<double>& value)
{
    if (!value) {
        return {};
    }
    char text[40];
    // More digits would only show the float's rounding: 0.1f held as a double prints as
    // 0.100000001 here, but as 0.10000000149011612 with 17 digits.
    std::snprintf(text, sizeof text, "%.9g", *value);
    return text;
}

std::string JsonMeasured(const std::optional<double>& value)
{
    // The callers insert this as raw JSON, where a missing value still needs a token of its own.
    return value ? Measured(value) : "null";
}

// Adds the commas and the line end but quotes nothing, so free text has to go through CsvField
// before it gets here.
std::string Joined(std::initializer_list<std::string> fields)
{
    std::string line;
    bool first = true;
    for (const std::string& field : fields) {
        if (!first) {
            line += ',';
        }
        line += field;
        first = false;
    }
    return line + "\n";
}

// Counts the missing seqs that the gap list covers. Both ends of a gap belong to it: (5, 7) and
// (12, 12) give 3 + 1 = 4.
int64_t Listed(const MeterSummary& summary)
{
    int64_t listed = 0;
    for (const auto& [first, last] : summary.gaps) {
        listed += last - first + 1;
    }
    return listed;
}

}  // namespace

QueryFormat ParseQueryFormat(const std::string& text, const std::string& label)
{
    if (text == "csv") {
        return QueryFormat::Csv;
    }
    if (text == "json") {
        return QueryFormat::Json;
    }
    throw cli::UsageError(label + ": '" + text + "' is not csv or json");
}

std::string ReadingHeader(QueryFormat format)
{
    return format == QueryFormat::Csv ? "seq,time_utc,serial,name,wavelength_nm,power_W,"
                                        "irradiance_W_per_cm2,temperature_C,station\n"
                                      : "";
}

std::string ReadingLine(QueryFormat format, const ReadingRow& row)
{
    if (format == QueryFormat::Csv) {
        return Joined({std::to_string(row.seq), UtcTimeText(row.time), CsvField(row.serial),
                       CsvField(row.name), std::to_string(row.wavelength), Measured(row.power),
                       Measured(row.irradiance), Measured(row.temperature), CsvField(row.station)});
    }
    return JsonObject()
               .Text("station", row.station)
               .Text("serial", row.serial)
               .Text("name", row.name)
               .Whole("seq", row.seq)
               .Text("time", UtcTimeText(row.time))
               .Raw("power_W", JsonMeasured(row.power))
               .Raw("irradiance_W_per_cm2", JsonMeasured(row.irradiance))
               .Raw("temperature_C", JsonMeasured(row.temperature))
               .Whole("wavelength_nm", row.wavelength)
               .Done() +
           "\n";
}

std::string SummaryHeader(QueryFormat format)
{
    return format == QueryFormat::Csv ? "station,serial,name,readings,first_seq,last_seq,"
                                        "first_time_utc,last_time_utc,missing,gaps\n"
                                      : "";
}

std::string GapsText(const MeterSummary& summary)
{
    std::string text;
    for (const auto& [first, last] : summary.gaps) {
        // Spaces separate the gaps because SummaryLine writes this text as a CSV field without
        // quoting it; a comma would split the column.
        text += (text.empty() ? "" : " ") + std::to_string(first);
        if (last != first) {
            text += "-" + std::to_string(last);
        }
    }
    // The list may be cut at kMostGapsListed while missing counts everything: with 4 seqs listed
    // and 9 missing, the dots are added.
    if (Listed(summary) < summary.missing) {
        text += " ...";
    }
    return text;
}

std::string SummaryLine(QueryFormat format, const MeterSummary& s)
{
    if (format == QueryFormat::Csv) {
        return Joined({CsvField(s.station), CsvField(s.serial), CsvField(s.name),
                       std::to_string(s.readings), std::to_string(s.firstSeq),
                       std::to_string(s.lastSeq), UtcTimeText(s.firstTime), UtcTimeText(s.lastTime),
                       std::to_string(s.missing), GapsText(s)});
    }
    // The JSON list carries no mark when it is cut; a reader can tell by adding up the pairs and
    // comparing the sum with "missing".
    std::string gaps = "[";
    for (const auto& [first, last] : s.gaps) {
        // The text starts as "[", so a size above 1 means a pair is already there and a comma is
        // due: [[5,7],[12,12]].
        gaps += (gaps.size() > 1 ? ",[" : "[") + std::to_string(first) + "," +
                std::to_string(last) + "]";
    }
    gaps += "]";
    return JsonObject()
               .Text("station", s.station)
               .Text("serial", s.serial)
               .Text("name", s.name)
               .Whole("readings", s.readings)
               .Whole("first_seq", s.firstSeq)
               .Whole("last_seq", s.lastSeq)
               .Text("first_time", UtcTimeText(s.firstTime))
               .Text("last_time", UtcTimeText(s.lastTime))
               .Whole("missing", s.missing)
               .Raw("gaps", gaps)
               .Done() +
           "\n";
}

}  // namespace tavrin::query
