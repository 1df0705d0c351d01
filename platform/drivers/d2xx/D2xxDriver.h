// The adapter driver over a DLL that exports the vendor's D2XX operations (D2xxFunctions.h):
// ftd2xx.dll for real adapters, TavrinSim.dll for simulated ones.
//
// The DLL is loaded on the first call, not when the driver is made: the driver is made while
// the library itself is being loaded, when Windows holds its loader lock and loading another
// library is not safe. That first call chooses, once, what serves every call: the DLL's
// operations, or, when the DLL is missing or lacks one of those it needs, a driver without
// adapters, and says why once (OnUnusableLibrary). Calls are serialised by the library, so the
// choice needs no lock of its own.
// Whether listings need their settling pauses is the bound DLL's to say (D2xxFunctions.h): the
// vendor's does, TavrinSim.dll does not.
#pragma once

#include <functional>
#include <memory>

#include "drivers/d2xx/VendorLibrary.h"
#include "link/FtDriver.h"
#include "link/driver/ForwardingDriver.h"
#include "win/LoadedModule.h"

namespace tavrin {

class D2xxDriver final : public ForwardingDriver {
public:
    using Loader = std::function<win::LoadedModule()>;
    using ProblemReport = std::function<void(const d2xx::LibraryProblem&)>;
    explicit D2xxDriver(Loader load);
    ~D2xxDriver() override;

    // Told once, when the first call finds the DLL missing or lacking an operation it needs.
    void OnUnusableLibrary(ProblemReport report);

    bool NeedsListingPauses() const override;

    // Links still open when the process ends close with it (LoadedModule.h).
    FT_STATUS FT_Close(FT_HANDLE handle) override;

protected:
    FtDriver& Target() override;

private:
    // The driver that serves: bound on the first call, which may be a const question.
    FtDriver& Bound() const;

    Loader m_load;
    ProblemReport m_report;
    mutable std::unique_ptr<FtDriver> m_target;  // null until the first call
};

}  // namespace tavrin
