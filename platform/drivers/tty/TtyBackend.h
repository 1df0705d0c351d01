// The tty backend of the adapter driver: adapters served by the kernel's USB-serial driver,
// found through sysfs and used through their tty device nodes.
#pragma once

#include <memory>

#include "link/FtDriver.h"
#include "link/TraceSink.h"

namespace tavrin {

// A tty driver over the system named by TAVRIN_SYSFS_ROOT (default /sys) and
// TAVRIN_DEV_ROOT (default /dev), read once, here. Failed system calls go to `trace`, when
// there is one.
std::unique_ptr<FtDriver> CreateTtyDriver(TraceSink* trace);

}  // namespace tavrin
