// The doctor's checks for the default backend, the one that reaches real adapters through the
// system: the tty backend on Linux (SystemBackend.cpp: ttys, udev rules, device nodes, ports
// held by other programs), the vendor's driver library on Windows (SystemBackendWindows.cpp:
// whether it loads, and the adapters it lists).
#pragma once

#include <string>

#include "doctor/Report.h"

namespace tavrin::cli {

// Reports the backend and what the checks found; `chosen` says how the backend was chosen
// ("the default", "TAVRIN_DRIVER=tty").
void CheckSystemBackend(const std::string& chosen, Report& report);

}  // namespace tavrin::cli
