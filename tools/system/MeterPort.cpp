#include "system/MeterPort.h"

#include "drivers/DriverNames.h"
#include "drivers/tty/SysfsAdapters.h"
#include "system/PortHolders.h"

namespace tavrin::cli {

std::string OtherProgramsOnMeterPort(const std::string& serialNumber)
{
    if (ChosenDriverName() != "tty") {
        return {};
    }
    for (const TtyAdapter& adapter : ListTtyAdapters(TtyRootsFromEnvironment())) {
        // The library hands out serial numbers of at most 63 characters.
        if (adapter.serialNumber.substr(0, 63) == serialNumber) {
            return HoldersText(FindPortHolders(adapter.node).processes);
        }
    }
    return {};
}

}  // namespace tavrin::cli
