// The rows of the speed benchmark, each group measured beside its references.
#pragma once

#include <vector>

#include "SpeedReport.h"

namespace tavrin::bench {

// An idle polling cycle over the tty backend per meter, against one empty read; a cycle with no
// meter on a machine-sized sysfs tree (and on this machine's own), against nothing.
std::vector<SpeedRow> TtyCycleRows();
// The CPU time of a queued "Pwr?" round trip, polled every millisecond, against plain termios.
std::vector<SpeedRow> RoundTripRows();
// A synchronous exchange and a data-log reading on the paced simulated line, in both
// timings, against the wire time of their bytes.
std::vector<SpeedRow> PacedLineRows();
// From loading the library to the first active meter with 16 adapters, in both timings.
std::vector<SpeedRow> FirstMeterRows();

}  // namespace tavrin::bench
