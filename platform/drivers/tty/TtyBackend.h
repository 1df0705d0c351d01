// The tty backend of the adapter driver: adapters served by the kernel's USB-serial driver,
// found through sysfs and used through their tty device nodes.
#pragma once

#include <memory>

#include "link/FtDriver.h"

namespace tavrin {

// A tty driver over the system named by TAVRIN_SYSFS_ROOT (default /sys) and
// TAVRIN_DEV_ROOT (default /dev), read once, here.
std::unique_ptr<FtDriver> CreateTtyDriver();

}  // namespace tavrin
