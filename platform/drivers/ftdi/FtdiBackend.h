// The ftdi backend of the adapter driver: direct USB access to the adapters through libftdi1
// and libusb-1.0, for programming their EEPROMs and for adapters that the kernel's serial
// driver does not take. Chosen by TAVRIN_DRIVER=ftdi; built where libftdi1 is found.
#pragma once

#include <memory>

#include "link/FtDriver.h"

namespace tavrin {

// A driver over the USB buses. libusb starts with the first listing, not here.
std::unique_ptr<FtDriver> CreateFtdiDriver();

}  // namespace tavrin
