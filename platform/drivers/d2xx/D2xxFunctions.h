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
    // Null when the library lacks them: they only speed replies up (FtDriver.h).
    SetCharsFunction SetChars = nullptr;
    SetLatencyTimerFunction SetLatencyTimer = nullptr;
    // Whether the library lists adapters that have already settled, so that a listing needs
    // no pause before it: the simulator's TavrinSim.dll says so by exporting
    // kSettledListingMarker; the vendor's library does not.
    bool listsSettledAdapters = false;
};

// A function TavrinSim.dll exports only to be found by name (it returns 1).
inline constexpr char kSettledListingMarker[] = "TavrinSimListsSettledAdapters";
using SettledListingMarkerFunction = int(TAVRIN_DRIVER_CALL*)();

// Every operation looked up by its name; nothing when the library lacks any one of those it
// needs. The optional ones are null when it lacks them.
std::optional<Functions> BindFunctions(const win::LoadedModule& library);

}  // namespace tavrin::d2xx
