// The d2xx backend of the adapter driver, the default on Windows: the vendor's driver library
// ftd2xx.dll, loaded when the library first needs an adapter, from the host program's folder
// or the system folder only, its operations bound by name. Without that library, or with one
// that lacks an operation, the backend lists no adapters.
#pragma once

#include <memory>

#include "link/FtDriver.h"

namespace tavrin {

std::unique_ptr<FtDriver> CreateD2xxDriver();

}  // namespace tavrin
