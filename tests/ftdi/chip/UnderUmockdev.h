// Emulated USB devices need umockdev's preload library in the process from its start: it
// redirects the process's view of sysfs and /dev to the testbed and hands the emulated device
// nodes' ioctls to the bus. A test or benchmark program calls this first thing in main().
#pragma once

namespace tavrin::ftdi_chip {

// When the preload library is not loaded, starts the program again with it in LD_PRELOAD;
// in a build with AddressSanitizer its runtime goes first in the list, as it must. Returns
// only when the library is loaded; exits with status 1 when it cannot be.
void RestartUnderUmockdevIfNeeded(char** argv);

}  // namespace tavrin::ftdi_chip
