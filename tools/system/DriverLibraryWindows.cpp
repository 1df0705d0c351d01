#include <windows.h>

#include "drivers/DriverNames.h"
#include "drivers/d2xx/D2xxFunctions.h"
#include "system/DriverLibrary.h"
#include "win/LoadedModule.h"

namespace tavrin::cli {

// Loaded and bound as the d2xx backend does it.
std::optional<DriverLibraryProblem> FindDriverLibraryProblem()
{
    if (ChosenDriverName() != "d2xx") {
        return std::nullopt;
    }
    const win::LoadedModule library =
        win::LoadedModule::FromProgramOrSystemFolder(d2xx::kVendorLibraryFile);
    if (!library) {
        return d2xx::VendorLibraryDoesNotLoad(::GetLastError());
    }
    if (!d2xx::BindFunctions(library)) {
        return d2xx::VendorLibraryLacksOperations();
    }
    return std::nullopt;
}

}  // namespace tavrin::cli
