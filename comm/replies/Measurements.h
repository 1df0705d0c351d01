// The measurement and data-log exports: what the meter measured, and its log of readings.
//
// Measurements are queued: the caller gets the value decoded from the meter's previous reply
// and the command asking for a fresh one goes into the queue. The data log, the amplifier
// gain and the meter's serial number are synchronous: the command is written at once and the
// caller waits for the reply, because stepping through the log only makes sense in lock-step
// with the meter.
//
// The meter index is 32 bits wide here; its low 16 bits select the slot.
#pragma once

#include <cstdint>

#include "link/CTavrinComm.h"

namespace tavrin::measurements {

// ---- Queued: the value from the previous reply; result 1 when the query was queued ----
int32_t GetOutputPower(CTavrinComm& comm, uint32_t index, float* power);
int32_t RequestReference(CTavrinComm& comm, uint32_t index, float* reference);
int32_t RequestIrradiance(CTavrinComm& comm, uint32_t index, float* irradiance);
int32_t RequestCLA(CTavrinComm& comm, uint32_t index, float* cla);
int32_t RequestAD(CTavrinComm& comm, uint32_t index, int32_t* ad);
int32_t RequestTemperature(CTavrinComm& comm, uint32_t index, float* temperature);
int32_t RequestInputChannel(CTavrinComm& comm, uint32_t index, uint8_t* channel);
// Result: 1 when the contrast handed out came from a reply decoded since the previous call.
int32_t RequestContrast(CTavrinComm& comm, uint32_t index, uint8_t* contrast);
int32_t RequestSetPoint(CTavrinComm& comm, uint32_t index, float* setPoint);

// ---- Synchronous: result 1 when the meter's reply was accepted ----
// Outputs are written whenever the meter has a record, so a failed exchange hands out the
// values from before the call.
int32_t RequestPGA(CTavrinComm& comm, uint32_t index, uint8_t* pga);
int32_t RequestNumStoredReadings(CTavrinComm& comm, uint32_t index, uint16_t* count);
int32_t RequestNextStoredReading(CTavrinComm& comm, uint32_t index);
int32_t RequestStoredReading(CTavrinComm& comm, uint32_t index, uint16_t* word0, uint16_t* word1,
                             float* value0, float* value1, uint8_t* byte, uint16_t* word2);
int32_t RequestReadingNumber(CTavrinComm& comm, uint32_t index, uint16_t* number);
int32_t RequestSN(CTavrinComm& comm, uint32_t index, uint16_t* serialNumber);

}  // namespace tavrin::measurements
