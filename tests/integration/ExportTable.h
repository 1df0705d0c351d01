// The table of every export: each export of the library, called through the C interface
// against the emulated meter in slot 0, gives the value that the meter holds. One row per
// export, run in order on one meter (a row may leave the meter as the next one expects it);
// the table is checked against the export list that the build reads from the library's header,
// so an export without a row fails.
// Each row also calls its export once with marked outputs and knows the export's failure
// result, for a test that makes every call fail inside the library.
//
// The table runs over any backend that reaches the simulator's meters: the sim backend
// through its simulated bus, the ftdi backend through emulated adapter chips on an emulated
// USB bus. What it needs to see of that hardware is a MeterBench.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "MarkedOutputs.h"
#include "sim/bus/Eeprom.h"
#include "sim/bus/SimAdapter.h"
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

struct ExportRow {
    const char* name;                // the export the row is about
    std::function<void()> exercise;  // calls it and compares with the meter
    // One call of it on slot 0, with every output in `outputs`; returns its result.
    std::function<int32_t(MarkedOutputs& outputs)> once;
    int32_t failure = 0;  // its result when the call fails inside the library
};

class ExportRows;

// The rows for the meter in slot 0, whose adapter has the serial number given. Their
// exercise calls work on the bench, which must outlive the table.
class ExportTable {
public:
    ExportTable(MeterBench& bench, std::string serial);
    ~ExportTable();
    ExportTable(const ExportTable&) = delete;
    ExportTable& operator=(const ExportTable&) = delete;

    const std::vector<ExportRow>& Rows() const { return m_rows; }

private:
    std::unique_ptr<ExportRows> m_meter;  // what the exercise calls look at
    std::vector<ExportRow> m_rows;
};

// The names the library exports: the export list the build reads from its header.
std::set<std::string> ExportNames();

// The rows cover the library's exports exactly, one row each.
void ExpectOneRowPerExport(const std::vector<ExportRow>& rows);

// Runs every row's exercise against the meter in slot 0, whose adapter has the serial number
// given. The library must have that meter active, and only it, with a wire whose pace is off.
void ExpectEveryExportGivesTheMetersValue(MeterBench& bench, const std::string& serial);

}  // namespace tavrin::integration
