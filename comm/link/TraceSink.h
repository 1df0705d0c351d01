// Where the library's trace goes: one line per event on the links to the meters.
//
// The trace is off unless a sink is installed; then the library hands it a line for every
// frame written, reply line received or refused, change of a meter's LinkStatus bits and
// adapter taken in or pruned, and the driver adds a line for each of its operations that fails,
// with what the system told the backend (link/driver/TracingDriver.h). The library calls the
// sink only from inside an export, so one call at a time.
// Backends: a file or stderr chosen by TAVRIN_TRACE (platform/trace/), a line collector in
// the tests.
#pragma once

#include <string_view>

namespace tavrin {

class TraceSink {
public:
    virtual ~TraceSink() = default;

    // One event, as text without a line end.
    virtual void Line(std::string_view text) = 0;
};

}  // namespace tavrin
