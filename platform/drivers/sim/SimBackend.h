// The sim backend of the adapter driver: simulated adapters in this process, each wired to a
// meter emulator, configured by TAVRIN_SIM (docs/library.md). Chosen by TAVRIN_DRIVER=sim. The
// simulator and its driver live in sim/; here is only how this system reaches them.
#pragma once

#include <memory>

#include "link/FtDriver.h"

namespace tavrin {

// A driver over the process's simulated bus. The bus takes its adapters from TAVRIN_SIM the
// first time, unless a test has set it up already.
std::unique_ptr<FtDriver> CreateSimBackend();

}  // namespace tavrin
