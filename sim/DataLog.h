// The meter's data log: readings stored by "DLog" (or the front panel) and read back one at a
// time. The meter keeps a cursor: "Num?" starts a walk at the first reading, "Dat?" sends the
// reading under the cursor (or "End Of Datalog" past the last one), "Next" moves on, and
// "Rec?" tells the number of the reading under the cursor (0 past the last one).
#pragma once

#include "SimExport.h"

#include <string>

#include "MeterCore.h"

namespace tavrin::sim {

inline constexpr std::string_view kEndOfDatalog = "End Of Datalog";

// Stores the present reading; false when the log is full.
TAVRIN_SIM_API bool LogCurrentReading(MeterCore& meter);

// The 30 hex digits of a stored reading: number, wavelength, date (three words), power and
// irradiance (float bit patterns, most significant byte first), channel (one byte).
TAVRIN_SIM_API std::string ReadingDigits(const StoredReading& reading);

}  // namespace tavrin::sim
