// The doctor's checks for the tty backend (Linux).
#pragma once

#include "doctor/Report.h"
#include "drivers/tty/SysfsAdapters.h"

namespace tavrin::cli {

// Looks where the library looks: every tty under <sysfs>/class/tty whose USB device has the
// meter adapter's IDs, and its device node under <dev> (there, readable and writable, held by
// no other program). Then the meter adapters on the USB bus that have no tty, which the
// library cannot see at all.
void CheckTtySystem(const TtyRoots& roots, Report& report);

}  // namespace tavrin::cli
