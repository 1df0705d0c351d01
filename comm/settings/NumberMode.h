// The meter's reply number mode: hexadecimal values marked with "x", or plain decimal.
//
// The reply decoders read hexadecimal values, so a client switches each meter to hexadecimal
// before it relies on decoded values, and can check afterwards whether the meter has answered
// without the marker since.
#pragma once

#include <cstdint>

#include "link/CTavrinComm.h"

namespace tavrin::numbermode {

// Clears the no-marker flag, then queues "Hex"; 1 when queued.
int32_t SetHexMode(CTavrinComm& comm, uint16_t index);
// Queues "Dec"; 1 when queued. The no-marker flag is left as it is.
int32_t SetDecMode(CTavrinComm& comm, uint16_t index);
// 1 when a reply without a value marker was decoded since the last SetHexMode.
int32_t CheckHexStatus(const CTavrinComm& comm, uint16_t index);

}  // namespace tavrin::numbermode
