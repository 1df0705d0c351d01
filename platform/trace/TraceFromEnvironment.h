// The library's trace sink, chosen from TAVRIN_TRACE when the library loads:
//   unset, empty or "0"   no trace (no sink: the library formats nothing)
//   "1"                   one line per event on stderr
//   anything else         the path of a file the lines are appended to
// Each line reads "tavrin <seconds since load> <event>" and is written at once, in one piece
// (trace/TraceOutput.h).
#pragma once

#include <memory>
#include <string_view>

#include "link/TraceSink.h"

namespace tavrin {

std::unique_ptr<TraceSink> CreateTraceSinkFromEnvironment();

// The sink for one value of TAVRIN_TRACE. A file that cannot be opened (AppendingFileOutput
// says how it is opened) sends the trace to stderr, after a line that says why.
std::unique_ptr<TraceSink> CreateTraceSink(std::string_view setting);

}  // namespace tavrin
