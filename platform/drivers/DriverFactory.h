// Chooses the adapter driver backend when the library loads, from TAVRIN_DRIVER: one of the
// names in DriverNames.h ("tty", the default on Linux, or "d2xx", the default on Windows;
// "sim"; "ftdi" where that is built). An unknown or unbuilt backend gives a driver that lists
// no adapters, so the library loads and finds no meter.
// With a trace, every operation of the backend that fails goes to it, with the backend's name
// (link/driver/TracingDriver.h).
#pragma once

#include <memory>

#include "link/FtDriver.h"
#include "link/TraceSink.h"

namespace tavrin {

std::unique_ptr<FtDriver> CreateDriverFromEnvironment(TraceSink* trace = nullptr);

// A backend with no adapters: every listing counts 0 and every handle operation fails.
std::unique_ptr<FtDriver> CreateNullDriver();

}  // namespace tavrin
