// The meter's five LED wavelength options [nm], the values the control panel shows and edits.
//
// Neither export waits for the meter. A read hands out the library's copy and asks the meter
// for a fresh one; a write changes the library's copy at once and queues the command, so the
// panel shows the new value before the meter has answered.
#pragma once

#include <cstdint>

#include "link/CTavrinComm.h"

namespace tavrin::setpoints {

inline constexpr uint16_t kSetPointSlots = 5;

// Copies the five options to the outputs (slot 0 first) and queues "Fav?". Result: 1 when
// the copy came from a reply decoded since the previous call, else 0.
int32_t GetFiveFreqSetPoints(CTavrinComm& comm, uint16_t index, uint16_t* outputs[5]);
// Stores value in option slot (0 to 4), then queues it for the meter; 1 when queued. A slot
// outside 0 to 4 is refused (0) and changes nothing.
int32_t SetFiveFreqSetPoints(CTavrinComm& comm, uint16_t index, uint16_t slot, uint16_t value);

}  // namespace tavrin::setpoints
