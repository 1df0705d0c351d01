// The emulator and the simulated adapters live in one shared library, libTavrinSim, so that
// the communications library's sim backend and a test in the same process see the same
// meters. What that library offers to its users is marked with TAVRIN_SIM_API; the rest of it
// stays hidden like everything else in the project.
#pragma once

#if defined(_WIN32)
#if defined(TAVRIN_BUILDING_SIM)
#define TAVRIN_SIM_API __declspec(dllexport)
#else
#define TAVRIN_SIM_API __declspec(dllimport)
#endif
#else
#define TAVRIN_SIM_API __attribute__((visibility("default")))
#endif
