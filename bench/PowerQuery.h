// One "Pwr?" exchange through the library, from queuing the command to the decoded value,
// whatever driver backend carries it: the benchmark loop that the backends' benchmarks share.
#pragma once

#include <benchmark/benchmark.h>

#include "link/CTavrinComm.h"

namespace tavrin {

// Runs the exchange once per iteration with the meter in slot 0, whose link the library has
// opened. The host polls as fast as it can; a reply the library gave up on is counted in
// the counter "given_up".
void RunPowerQueries(benchmark::State& state, CTavrinComm& comm, FtDriver& driver);

// The exchange over the tty backend and a meter on a pseudo-terminal.
void BM_PowerQueryOverTty(benchmark::State& state);

}  // namespace tavrin
