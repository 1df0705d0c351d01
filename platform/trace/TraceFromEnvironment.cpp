/*
 * Turns a setting string into a trace sink, or into none when tracing is off. A sink owns one
 * output, puts a time stamp before each line and passes the whole line on in a single Write. The
 * environment variable is read once per call, and a null from getenv is treated as an empty
 * setting.
 */
#include "trace/TraceFromEnvironment.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "trace/TraceOutput.h"

namespace tavrin {

namespace {

constexpr std::string_view kTraceOff = "0";
constexpr std::string_view kTraceToStderr = "1";

// Each line goes out stamped with the seconds since the sink was made (the library's load).
class StampedTraceSink final : public TraceSink {
public:
    explicit StampedTraceSink(std::unique_ptr<TraceOutput> output) : m_output(std::move(output)) {}

    void Line(std::string_view text) override
    {
        // The steady clock does not follow changes to the system time, so stamps never run
        // backwards.
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - m_start;
        char stamp[32];
        // The seconds are padded to nine characters, which keeps events aligned: 1.5 gives four
        // spaces and "1.500".
        std::snprintf(stamp, sizeof stamp, "tavrin %9.3f ", since.count());
        m_output->Write(std::string(stamp).append(text).append(1, '\n'));
    }

private:
    std::unique_ptr<TraceOutput> m_output;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace

std::unique_ptr<TraceSink> CreateTraceSink(std::string_view setting)
{
    if (setting.empty() || setting == kTraceOff) {
        return nullptr;
    }
    if (setting == kTraceToStderr) {
        return std::make_unique<StampedTraceSink>(StandardErrorOutput());
    }
    const std::string path(setting);
    std::string whyNot;
    if (auto file = AppendingFileOutput(path, whyNot)) {
        return std::make_unique<StampedTraceSink>(std::move(file));
    }
    // The failure is reported through the fallback sink itself, making it the first line of the
    // trace.
    auto sink = std::make_unique<StampedTraceSink>(StandardErrorOutput());
    sink->Line("trace file " + path + " cannot be opened: " + whyNot + "; tracing to stderr");
    return sink;
}

std::unique_ptr<TraceSink> CreateTraceSinkFromEnvironment()
{
    const char* setting = std::getenv("TAVRIN_TRACE");
    return CreateTraceSink(setting != nullptr ? setting : "");
}

}  // namespace tavrin
