// The adapter driver over this process's simulated bus (sim/bus/SimBus.h): what every driver
// with handles of its own gives (link/driver/DriverBase.h), with the bus's adapters behind the
// handles. The bus takes its adapters from TAVRIN_SIM the first time a driver is made, unless
// a test has set it up already.
//
// On Linux the communications library's sim backend makes its driver here, in libTavrinSim.
// On Windows the library binds the driver's operations that TavrinSim.dll exports under the
// vendor library's names (SimDriverExportsWindows.cpp), and every DLL that exports them makes
// its own driver.
#pragma once

#include <memory>

#include "link/FtDriver.h"
#include "sim/SimExport.h"

namespace tavrin::sim {

#if defined(_WIN32)
std::unique_ptr<FtDriver> CreateSimDriver();
#else
TAVRIN_SIM_API std::unique_ptr<FtDriver> CreateSimDriver();
#endif

}  // namespace tavrin::sim
