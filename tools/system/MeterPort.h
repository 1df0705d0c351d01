// The port of a meter as the library reaches it, and who else holds it. On Linux the tty
// backend's port is the device node of the tty whose USB adapter carries the meter's serial
// number (under TAVRIN_SYSFS_ROOT and TAVRIN_DEV_ROOT), and /proc tells who holds it open.
// Windows tells no program which process holds a device that the vendor's driver opened.
#pragma once

#include <string>

namespace tavrin::cli {

// The other programs that hold the port of the meter whose adapter has this serial number, as
// "tavrin (1234)" and further ones after a comma. Empty when none does, when the library does
// not reach meters through ttys, and on Windows.
std::string OtherProgramsOnMeterPort(const std::string& serialNumber);

}  // namespace tavrin::cli
