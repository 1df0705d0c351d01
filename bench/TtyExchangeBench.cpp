// Talking to meters through the tty backend, over pseudo-terminals laid out as the simulator
// program lays them out (a sysfs-shaped tree, an emulated meter behind each terminal):
// - one "Pwr?" exchange, from queuing the command to the decoded value, through the library;
// - the same exchange written and read with plain termios calls, for comparison;
// - one UpdateData cycle over idle meters.
// A pseudo-terminal moves bytes without the wire's 19200 baud, so these figures are the
// software's share of an exchange; a real line adds about 0.5 ms per 10 characters.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <benchmark/benchmark.h>

#include "PowerQuery.h"
#include "PtyMeters.h"
#include "link/Crc8.h"

namespace tavrin {
namespace {

BENCHMARK(BM_PowerQueryOverTty)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same exchange with nothing but termios calls: framing, check digits and the hex float
// reply decoded by hand.
class PlainLine {
public:
    explicit PlainLine(const std::string& node)
        : m_fd(open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        termios settings{};
        if (m_fd < 0 || tcgetattr(m_fd, &settings) != 0) {
            return;
        }
        cfmakeraw(&settings);
        cfsetispeed(&settings, B19200);
        cfsetospeed(&settings, B19200);
        settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
        settings.c_cflag |= CS8 | CLOCAL | CREAD;
        m_ready = tcsetattr(m_fd, TCSANOW, &settings) == 0 && tcflush(m_fd, TCIOFLUSH) == 0;
    }
    ~PlainLine()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    bool Ready() const { return m_ready; }

    // Sends the query and returns the decoded value; NaN when the reply is not sound.
    float Query(std::string_view command)
    {
        std::string frame(command);
        const CheckDigits digits = ToCheckDigits(Crc8(command));
        frame += digits.high;
        frame += digits.low;
        frame += '\r';
        if (write(m_fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        char line[64];
        std::size_t length = 0;
        while (length == 0 || line[length - 1] != '\r') {
            pollfd entry{m_fd, POLLIN, 0};
            if (poll(&entry, 1, 1000) <= 0 || length == sizeof line) {
                return std::numeric_limits<float>::quiet_NaN();
            }
            const ssize_t got = read(m_fd, line + length, sizeof line - length);
            if (got > 0) {
                length += static_cast<std::size_t>(got);
            }
        }
        return Decode(std::string_view(line, length));
    }

private:
    // "Pwr=x" with eight hex digits of the float's bits, two check digits, a space, CR.
    static float Decode(std::string_view line)
    {
        constexpr std::size_t kTextLength = 13;
        if (line.size() != kTextLength + 4 || line.substr(0, 5) != "Pwr=x") {
            return std::numeric_limits<float>::quiet_NaN();
        }
        const CheckDigits digits = ToCheckDigits(Crc8(line.substr(0, kTextLength)));
        if (line[kTextLength] != digits.high || line[kTextLength + 1] != digits.low) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        uint32_t bits = 0;
        for (char c : line.substr(5, 8)) {
            const int nibble = c >= '0' && c <= '9'   ? c - '0'
                               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
            if (nibble < 0) {
                return std::numeric_limits<float>::quiet_NaN();
            }
            bits = bits << 4 | static_cast<uint32_t>(nibble);
        }
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    int m_fd = -1;
    bool m_ready = false;
};

void BM_PowerQueryPlainTermios(benchmark::State& state)
{
    PtyMeters meters(1);
    if (!meters.Ready()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    AnsweringMeter answering(meters.Meter(0));
    PlainLine line(meters.Node(0));
    if (!line.Ready()) {
        state.SkipWithError("cannot set the line up");
        return;
    }
    int64_t unsound = 0;
    for (auto _ : state) {
        const float power = line.Query("Pwr?");
        if (std::isnan(power)) {
            ++unsound;
        }
        benchmark::DoNotOptimize(power);
    }
    state.counters["unsound"] = static_cast<double>(unsound);
}
BENCHMARK(BM_PowerQueryPlainTermios)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_UpdateDataIdleTty(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    PtyMeters meters(count);
    if (!meters.Ready()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    LibraryOverTty library(meters);
    if (library.comm.ConnectedCount != count) {
        state.SkipWithError("the library did not open every meter");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(library.comm.UpdateData());
        // Keep the meters idle: the periodic status requests are dropped before they go out,
        // as if answered at once.
        for (int i = 0; i < count; ++i) {
            CFTDIDevice* record = library.comm.Devices[i];
            record->PendingCode = 0;
            record->QueueReadPos = record->QueueWritePos;
        }
    }
    state.SetLabel(std::to_string(count) + " meters");
}
BENCHMARK(BM_UpdateDataIdleTty)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavrin

BENCHMARK_MAIN();
