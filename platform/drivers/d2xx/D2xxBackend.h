// The d2xx backend of the adapter driver, the default on Windows: the vendor's driver library
// ftd2xx.dll, loaded when the library first needs an adapter, from the host program's folder
// or the system folder only, its operations bound by name. Without that library, or with one
// that lacks an operation it needs, the backend lists no adapters and, with a trace, says why
// and how to install the driver in one line of it. FT_SetChars and FT_SetLatencyTimer are
// bound when the library has them, and answer FT_NOT_SUPPORTED when it does not.
#pragma once

#include <memory>

#include "link/FtDriver.h"
#include "link/TraceSink.h"

namespace tavrin {

std::unique_ptr<FtDriver> CreateD2xxDriver(TraceSink* trace);

}  // namespace tavrin
