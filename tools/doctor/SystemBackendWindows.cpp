/*
 * Checks the Windows driver in stages, each of which needs the one before: the library loads, its
 * functions bind, and it can list adapters. The first stage that fails reports one problem with
 * its fix and ends the checks.
 */
#include "doctor/SystemBackend.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "drivers/d2xx/D2xxFunctions.h"
#include "system/DriverLibrary.h"
#include "win/LoadedModule.h"

namespace tavrin::cli {

namespace {

constexpr const char* kDriverFile = "ftd2xx.dll";

// The adapters the driver lists, by their serial numbers, as the library asks for them.
void CheckAdapters(const d2xx::Functions& driver, Report& report)
{
    tavrin::DWORD count = 0;
    // ListDevices takes its first argument by the flags: here it points to the count to fill in,
    // while in the loop below the index itself travels in the pointer's place.
    const FT_STATUS counted = driver.ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY);
    if (counted != FT_OK) {
        report.Problem(std::string(kDriverFile) + " could not list the adapters (status " +
                           std::to_string(counted) + ")",
                       "unplug the adapter and plug it in again, then run doctor again");
        return;
    }
    for (tavrin::DWORD index = 0; index < count; ++index) {
        char serialNumber[64] = {};
        const FT_STATUS read =
            driver.ListDevices(reinterpret_cast<void*>(static_cast<std::uintptr_t>(index)),
                               serialNumber, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER);
        // Ends the text whatever the driver wrote, so that building the string cannot run past the
        // 64 bytes.
        serialNumber[sizeof serialNumber - 1] = '\0';
        report.Ok("adapter " + std::to_string(index) + ": serial number " +
                  (read != FT_OK           ? "(unreadable)"
                   : *serialNumber == '\0' ? "(none)"
                                           : serialNumber));
    }
    // An empty list is a successful answer from the driver, so it needs its own report: the loop
    // above printed nothing.
    if (count == 0) {
        report.Problem("the driver lists no adapter",
                       "plug the meter's adapter in; if Device Manager shows it with a warning "
                       "sign, install the adapter's driver again");
    }
}

}  // namespace

// The library loads the driver from the program's folder or the system folder, never from the
// current folder or PATH (win/LoadedModule.h): the doctor loads it the same way.
void CheckSystemBackend(const std::string& chosen, Report& report)
{
    report.Note("Driver backend: d2xx (" + chosen + "): the adapter vendor's driver library " +
                kDriverFile + " from the program's folder or the system folder");
    if (const std::optional<DriverLibraryProblem> found = FindDriverLibraryProblem()) {
        report.Problem(found->problem, found->fix);
        return;
    }
    // Must stay in scope until CheckAdapters returns, because the bound functions are code inside
    // this library.
    const win::LoadedModule library = win::LoadedModule::FromProgramOrSystemFolder(L"ftd2xx.dll");
    const std::optional<d2xx::Functions> driver = d2xx::BindFunctions(library);
    if (!driver) {
        report.Problem(std::string(kDriverFile) + " did not load a second time",
                       "run doctor again");
        return;
    }
    report.Ok(std::string(kDriverFile) + " loads and has every operation the library needs");
    CheckAdapters(*driver, report);
}

}  // namespace tavrin::cli
