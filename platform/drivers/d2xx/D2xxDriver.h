// The adapter driver over a DLL that exports the vendor's D2XX operations (D2xxFunctions.h):
// ftd2xx.dll for real adapters, TavrinSim.dll for simulated ones.
//
// The DLL is loaded on the first call, not when the driver is made: the driver is made while
// the library itself is being loaded, when Windows holds its loader lock and loading another
// library is not safe. That first call chooses, once, what serves every call: the DLL's
// operations, or, when the DLL is missing or lacks one of them, a driver without adapters.
// Calls are serialised by the library, so the choice needs no lock of its own.
#pragma once

#include <functional>
#include <memory>

#include "link/FtDriver.h"
#include "link/driver/ForwardingDriver.h"
#include "win/LoadedModule.h"

namespace tavrin {

class D2xxDriver final : public ForwardingDriver {
public:
    using Loader = std::function<win::LoadedModule()>;
    explicit D2xxDriver(Loader load);
    ~D2xxDriver() override;

    // Links still open when the process ends close with it (LoadedModule.h).
    FT_STATUS FT_Close(FT_HANDLE handle) override;

protected:
    FtDriver& Target() override;

private:
    Loader m_load;
    std::unique_ptr<FtDriver> m_target;  // null until the first call
};

}  // namespace tavrin
