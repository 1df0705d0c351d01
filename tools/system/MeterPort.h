// The port of a meter as the library's tty backend reaches it (Linux): the device node of the
// tty whose USB adapter carries the meter's serial number, under TAVRIN_SYSFS_ROOT and
// TAVRIN_DEV_ROOT.
#pragma once

#include <string>
#include <vector>

#include "system/PortHolders.h"

namespace tavrin::cli {

// The other programs that hold the port of the meter whose adapter has this serial number.
// Empty when none does, and when the library does not reach meters through ttys.
std::vector<PortHolder> OtherProgramsOnMeterPort(const std::string& serialNumber);

}  // namespace tavrin::cli
