/*
 * Tells whether the chosen driver can work on this machine, by trying it out. With any driver name
 * but "d2xx" there is nothing to test and no problem to report. Otherwise it loads the DLL, then
 * binds its functions, and the first step that fails gives a problem text with advice.
 */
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
    const win::LoadedModule library = win::LoadedModule::FromProgramOrSystemFolder(L"ftd2xx.dll");
    if (!library) {
        // Read before any other work, since a later system call, even one made while building the
        // text below, may overwrite the thread's last error.
        const unsigned long error = ::GetLastError();
        return DriverLibraryProblem{
            "ftd2xx.dll does not load (error " + std::to_string(error) + ")",
            "install the adapter's driver from its vendor (it puts ftd2xx.dll in the system "
            "folder), or copy ftd2xx.dll beside this program"};
    }
    if (!d2xx::BindFunctions(library)) {
        return DriverLibraryProblem{"ftd2xx.dll lacks operations the library needs",
                                    "install the current driver from the adapter's vendor"};
    }
    return std::nullopt;
}

}  // namespace tavrin::cli
