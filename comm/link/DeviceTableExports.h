// The exports that read the table of meters and act on an adapter as a whole.
#pragma once

#include <cstdint>

#include "TavrinComm.h"
#include "link/CTavrinComm.h"

namespace tavrin::table {

int32_t GetNumDevicesConnected(const CTavrinComm& comm);
int32_t DeviceActive(const CTavrinComm& comm, uint16_t index);
int32_t GetInformation(const CTavrinComm& comm, uint16_t index, DeviceInformation* info);
int32_t SetProgramMode(CTavrinComm& comm, int32_t value);
int32_t GetUnitStatus(const CTavrinComm& comm, uint16_t index, int32_t* bits[6]);
int32_t WakeRadiometer(CTavrinComm& comm, uint16_t index);

// CyclePort gives the driver's status, where 0 claims a cycled port. A slot without a meter
// gives FT_INVALID_HANDLE; a call that failed inside the library (the driver threw) gives
// FT_OTHER_ERROR: no status came back from the driver.
inline constexpr int32_t kCyclePortNoMeter = static_cast<int32_t>(FT_INVALID_HANDLE);
inline constexpr int32_t kCyclePortFailed = static_cast<int32_t>(FT_OTHER_ERROR);
int32_t CyclePort(CTavrinComm& comm, uint16_t index);

}  // namespace tavrin::table
