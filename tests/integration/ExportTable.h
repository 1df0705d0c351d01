// The table of every export: each export of the library, called through the C interface
// against the emulated meter in slot 0, gives the value that the meter holds. One row per
// export, run in order on one meter (a row may leave the meter as the next one expects it);
// the table is checked against the library's export lists, so an export without a row fails.
//
// The table runs over any backend that reaches the simulator's meters: the sim backend
// through its simulated bus, the ftdi backend through emulated adapter chips on an emulated
// USB bus. What it needs to see of that hardware is a MeterBench.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bus/Eeprom.h"
#include "bus/SimAdapter.h"
#include "sim/MeterEmulator.h"

namespace tavrin::integration {

// The emulated hardware behind the library, as the table looks at it. Adapters are named by
// their serial numbers.
class MeterBench {
public:
    virtual ~MeterBench() = default;
    // Adapters plugged in now.
    virtual std::size_t AdapterCount() const = 0;
    // The adapter's EEPROM, in the driver's program-data terms.
    virtual std::optional<sim::EepromImage> Eeprom(std::string_view serial) const = 0;
    // The adapter's serial line as the host last set it.
    virtual std::optional<sim::LineSettings> Line(std::string_view serial) const = 0;
    // Times the host has put an adapter's line into break.
    virtual unsigned BreaksSent() const = 0;
    // Runs action on the meter behind the adapter; false when there is none.
    virtual bool WithMeter(std::string_view serial,
                           const std::function<void(sim::MeterEmulator&)>& action) = 0;
};

// Runs every row against the meter in slot 0, whose adapter has the serial number given. The
// library must have that meter active, and only it, with a wire whose pace is off.
void ExpectEveryExportGivesTheMetersValue(MeterBench& bench, const std::string& serial);

}  // namespace tavrin::integration
