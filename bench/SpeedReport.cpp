/*
 * Times callables in batches and prints the results as a table. Each batch yields the mean time of
 * one call, and the median across batches keeps a few disturbed batches from moving the figure.
 * Both the plain and the interleaved measurement go through the same batch loop, and every median
 * goes through one helper.
 */
#include "SpeedReport.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

namespace tavrin::bench {

namespace {

double NowMicroseconds(Clock clock)
{
    timespec now{};
    // The CPU clock covers the calling thread alone, so sleeps and work done by other threads add
    // nothing to it.
    clock_gettime(clock == Clock::Wall ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An even count has no middle element, so the two around the centre are averaged: indexes 1
    // and 2 of four values.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string Figure(double value, const std::string& unit)
{
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.2f %s" : "%.1f %s", value, unit.c_str());
    return text;
}

}  // namespace

double MedianMicroseconds(int batches, int calls, const std::function<void()>& step, Clock clock)
{
    std::vector<double> means;
    for (int batch = 0; batch < batches; ++batch) {
        const double start = NowMicroseconds(clock);
        for (int call = 0; call < calls; ++call) {
            step();
        }
        means.push_back((NowMicroseconds(clock) - start) / calls);
    }
    return MedianOf(means);
}

MedianPair InterleavedMedianMicroseconds(int batches, int figureCalls,
                                         const std::function<void()>& figure, int referenceCalls,
                                         const std::function<void()>& reference, Clock clock)
{
    std::vector<double> figures;
    std::vector<double> references;
    for (int batch = 0; batch < batches; ++batch) {
        // With a single batch the median is that batch's mean, so each pass adds one figure and
        // one reference taken back to back.
        figures.push_back(MedianMicroseconds(1, figureCalls, figure, clock));
        references.push_back(MedianMicroseconds(1, referenceCalls, reference, clock));
    }
    return {MedianOf(figures), MedianOf(references)};
}

double Median(int runs, const std::function<double()>& run)
{
    std::vector<double> figures;
    for (int i = 0; i < runs; ++i) {
        figures.push_back(run());
    }
    return MedianOf(figures);
}

void PrintRows(const std::vector<SpeedRow>& rows)
{
    std::printf("%-62s %11s  %-42s %7s  %s\n", "what", "measured", "reference", "ratio", "target");
    for (const SpeedRow& row : rows) {
        std::string reference = row.reference;
        std::string ratio;
        // Without a positive reference the ratio column stays blank, which also avoids dividing by
        // zero.
        if (row.referenceValue > 0) {
            reference += ": " + Figure(row.referenceValue, row.unit);
            char text[16];
            std::snprintf(text, sizeof text, "%.2fx", row.measured / row.referenceValue);
            ratio = text;
        }
        std::string target;
        bool met = true;
        // A ratio target takes precedence over an absolute one. Measured 12 against reference 10
        // with target 1.5 prints 1.20x and is met, as 12 <= 15.
        if (row.targetRatio > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "<= %.1fx", row.targetRatio);
            target = text;
            met = row.measured <= row.targetRatio * row.referenceValue;
        } else if (row.targetValue > 0) {
            target = "<= " + Figure(row.targetValue, row.unit);
            met = row.measured <= row.targetValue;
        }
        if (!target.empty()) {
            target += met ? "  met" : "  MISSED";
        }
        std::printf("%-62s %11s  %-42s %7s  %s\n", row.what.c_str(),
                    Figure(row.measured, row.unit).c_str(), reference.c_str(), ratio.c_str(),
                    target.c_str());
    }
    std::fflush(stdout);
}

}  // namespace tavrin::bench
