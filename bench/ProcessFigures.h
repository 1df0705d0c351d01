// Figures the process benchmarks share: a process's CPU time, and percentiles of a sample.
#pragma once

#include <vector>

namespace tavrin::bench {

// CPU seconds (user + system) of a process so far, from /proc.
double CpuSeconds(int pid);

// The value below which `share` (0 to 1) of the values lie; 0 for none.
double Percentile(std::vector<double> values, double share);

}  // namespace tavrin::bench
