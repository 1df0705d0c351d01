// The meter's wire: 19200 baud, ten bits a byte (start bit, eight data bits, stop bit). The
// benchmarks set an exchange's time against the time its bytes take on it.
#pragma once

#include <cstddef>

namespace tavrin::bench {

inline constexpr double kMillisecondsPerByte = 10.0 * 1000.0 / 19200.0;

inline double WireMilliseconds(std::size_t bytes)
{
    return static_cast<double>(bytes) * kMillisecondsPerByte;
}

}  // namespace tavrin::bench
