// How long the library waits for meters and adapters.
//
// The documented waits are fixed pauses: 100 ms after a synchronous write before the reply is
// looked for, and 250 ms before each listing index of a growth pass, which the vendor's driver
// needs for a freshly plugged adapter to settle. Hosts and drivers may rely on them, so they
// stay the default. The fast timing waits on the line instead: a synchronous exchange returns
// as soon as its reply line is complete (and never later than the documented one could), and
// the scan leaves out the listing pauses where the driver says it needs none.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin {

enum class TimingMode {
    Documented,  // the fixed pauses above
    Fast,        // replies as they come; no listing pauses with a driver that needs none
};

// The timing a setting names: "fast" is the fast timing; anything else, or no setting at all
// (null), the documented waits.
inline TimingMode TimingModeNamed(const char* setting)
{
    return setting != nullptr && std::string_view(setting) == "fast" ? TimingMode::Fast
                                                                     : TimingMode::Documented;
}

// The driver's read time-out that the library sets on every link: the longest a read of a
// reply waits for its bytes.
inline constexpr uint32_t kReadTimeoutMs = 1000;

}  // namespace tavrin
