// The loaded library: its one application object, built when the library loads.
#pragma once

#include <cstdint>

#include "link/CTavrinComm.h"
#include "link/CTavrinCommApp.h"

namespace tavrin::api {

CTavrinCommApp& App();
inline CTavrinComm& Comm()
{
    return App().Comm;
}

// Runs an export's body; an exception never crosses the C boundary: it reads as 0.
template <typename Body>
int32_t Shielded(Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

}  // namespace tavrin::api
