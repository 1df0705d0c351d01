// On Windows the simulated bus lives in TavrinSim.dll, which the communications library may
// not import (it needs nothing but system DLLs). TavrinSim.dll exports the driver's operations
// as the vendor's library does, so the sim backend is the d2xx binding over it, taken from the
// folder of TavrinComm.dll. A test that links TavrinSim.dll from the same folder shares the
// bus with the library.
#include "drivers/sim/SimBackend.h"

#include "drivers/d2xx/D2xxDriver.h"

namespace tavrin {

std::unique_ptr<FtDriver> CreateSimBackend()
{
    return std::make_unique<D2xxDriver>(
        [] { return win::LoadedModule::FromThisModulesFolder(L"TavrinSim.dll"); });
}

}  // namespace tavrin
