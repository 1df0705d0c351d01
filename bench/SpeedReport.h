// The speed benchmark's rows: a figure measured beside its reference in the same run, their
// ratio and the target the ratio (or the figure) must meet. Figures are medians of batches.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tavrin::bench {

struct SpeedRow {
    std::string what;
    double measured = 0;    // in `unit`
    std::string unit;       // "us" or "ms"
    std::string reference;  // what the figure is measured against; empty: nothing
    double referenceValue = 0;
    double targetRatio = 0;  // the ratio must not exceed this; 0: no ratio target
    double targetValue = 0;  // the figure must not exceed this; 0: no absolute target
};

// Prints the rows as a table, and whether each meets its target.
void PrintRows(const std::vector<SpeedRow>& rows);

// Median, over `batches` batches, of the mean time one call of `step` takes in a batch of
// `calls`, in microseconds: wall-clock time, or the calling thread's CPU time.
enum class Clock { Wall, ThreadCpu };
double MedianMicroseconds(int batches, int calls, const std::function<void()>& step,
                          Clock clock = Clock::Wall);

// The same for a figure and its reference, measured in alternating batches (one of `figure`,
// then one of `reference`), so that both see the machine in the same state: a reference
// measured once, before or after, flatters or wrongs the ratio when the machine's load moves.
struct MedianPair {
    double figure = 0;     // us
    double reference = 0;  // us
};
MedianPair InterleavedMedianMicroseconds(int batches, int figureCalls,
                                         const std::function<void()>& figure, int referenceCalls,
                                         const std::function<void()>& reference,
                                         Clock clock = Clock::Wall);

// Median of `runs` runs of `run`, each of which reports its own figure.
double Median(int runs, const std::function<double()>& run);

}  // namespace tavrin::bench
