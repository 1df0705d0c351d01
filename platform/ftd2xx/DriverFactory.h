// Chooses the adapter driver backend when the library loads, from TAVRIN_DRIVER:
// "tty" (the default on Linux), "d2xx" (the default on Windows), "sim", or "ftdi" where that
// is built. An unknown or unbuilt
// backend gives a driver that lists no adapters, so the library loads and finds no meter.
#pragma once

#include <memory>

#include "link/FtDriver.h"

namespace tavrin {

std::unique_ptr<FtDriver> CreateDriverFromEnvironment();

// A backend with no adapters: every listing counts 0 and every handle operation fails.
std::unique_ptr<FtDriver> CreateNullDriver();

}  // namespace tavrin
