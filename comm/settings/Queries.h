// Queries of the meter's settings and state: due date, date, clock, mode, identity, LGC text,
// keys, LGA, 1-Wire bus and custom LG adapter.
//
// Each hands out what the meter answered to the previous query of its kind (the record's
// initial value before any answer) and queues the query again; none waits for the meter.
// Results are 1 when the query was queued, 0 when the meter is not active or its queue is
// full. Nothing marks a value as fresh.
#pragma once

#include <cstdint>

#include "link/CTavrinComm.h"

namespace tavrin::queries {

// The three numbers come in the order in which the meter writes them.
int32_t RequestCalDueDate(CTavrinComm& comm, uint16_t index, uint8_t* numbers[3]);
int32_t RequestTimeDate(CTavrinComm& comm, uint16_t index, uint8_t* numbers[3]);
int32_t RequestRTC(CTavrinComm& comm, uint16_t index, uint8_t* numbers[3]);
int32_t RequestMode(CTavrinComm& comm, uint16_t index, uint16_t* mode);
// Text into a buffer of size characters, terminator included. When it does not fit the
// buffer receives an empty text (nothing for a size of 0), the result is 0, and the query is
// queued all the same.
int32_t RequestIdentity(CTavrinComm& comm, uint16_t index, char* buffer, uint8_t size);
int32_t RequestLGC(CTavrinComm& comm, uint16_t index, char* buffer, uint8_t size);
int32_t RequestKeysPressed(CTavrinComm& comm, uint16_t index, uint8_t* keys);
int32_t RequestLGA(CTavrinComm& comm, uint16_t index, float* lga);
int32_t Read1WireBus(CTavrinComm& comm, uint16_t index, uint8_t* bytes[4]);
int32_t RequestCLD(CTavrinComm& comm, uint16_t index, uint8_t* cld);

}  // namespace tavrin::queries
