// The collector's readings and summaries as text: CSV with the journal's columns plus the
// station, or JSON, one object per line.
#pragma once

#include <cstdio>
#include <string>

#include "query/ReadingQuery.h"

namespace tavrin::query {

enum class QueryFormat { Csv, Json };

// "csv" or "json"; throws UsageError naming `label` for anything else.
QueryFormat ParseQueryFormat(const std::string& text, const std::string& label);

// The header line (CSV only; empty for JSON), then one line per row, each with its line end.
std::string ReadingHeader(QueryFormat format);
std::string ReadingLine(QueryFormat format, const ReadingRow& row);
std::string SummaryHeader(QueryFormat format);
std::string SummaryLine(QueryFormat format, const MeterSummary& summary);

// The gaps as "5-7 12"; " ..." after them when more are missing than they list.
std::string GapsText(const MeterSummary& summary);

}  // namespace tavrin::query
