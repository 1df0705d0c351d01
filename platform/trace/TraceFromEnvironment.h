// The library's trace sink, chosen from TAVRIN_TRACE when the library loads:
//   unset, empty or "0"   no trace (no sink: the library formats nothing)
//   "1"                   one line per event on stderr
//   anything else         the path of a file the lines are appended to
// Each line reads "tavrin <seconds since load> <event>" and is written with one write, so
// lines from several processes tracing into one file do not mix.
#pragma once

#include <memory>
#include <string_view>

#include "link/TraceSink.h"

namespace tavrin {

std::unique_ptr<TraceSink> CreateTraceSinkFromEnvironment();

// The sink for one value of TAVRIN_TRACE. A file is opened for appending, created readable
// and writable by its owner alone, and never through a symbolic link (the path comes from
// the environment, and a trace shows meter traffic). When it cannot be opened, the trace
// goes to stderr, after a line that says why.
std::unique_ptr<TraceSink> CreateTraceSink(std::string_view setting);

}  // namespace tavrin
