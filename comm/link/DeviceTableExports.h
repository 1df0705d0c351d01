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
int32_t CyclePort(CTavrinComm& comm, uint16_t index);

}  // namespace tavrin::table
