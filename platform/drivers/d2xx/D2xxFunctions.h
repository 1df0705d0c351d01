// The operations of the vendor's D2XX driver library (ftd2xx.dll), bound by name from a loaded
// copy of it; their types, as it exports them, are those of link/driver/DriverExports.h.
#pragma once

#include <optional>

#include "link/driver/DriverExports.h"
#include "win/LoadedModule.h"

namespace tavrin::d2xx {

// Every operation the library uses, bound from one loaded driver library.
struct Functions {
    ListDevicesFunction ListDevices = nullptr;
    OpenExFunction OpenEx = nullptr;
    HandleFunction Close = nullptr;
    ProgramDataFunction EE_Read = nullptr;
    ProgramDataFunction EE_Program = nullptr;
    SetBaudRateFunction SetBaudRate = nullptr;
    SetDataCharacteristicsFunction SetDataCharacteristics = nullptr;
    SetFlowControlFunction SetFlowControl = nullptr;
    PurgeFunction Purge = nullptr;
    SetTimeoutsFunction SetTimeouts = nullptr;
    GetStatusFunction GetStatus = nullptr;
    ReadFunction Read = nullptr;
    WriteFunction Write = nullptr;
    HandleFunction SetBreakOn = nullptr;
    HandleFunction SetBreakOff = nullptr;
    HandleFunction CyclePort = nullptr;
};

// Every operation looked up by its name; nothing when the library lacks any one of them.
std::optional<Functions> BindFunctions(const win::LoadedModule& library);

}  // namespace tavrin::d2xx
