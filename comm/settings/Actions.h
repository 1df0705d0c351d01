// Settings the meter takes and actions it performs: input channel, irradiance and reference
// set points, date and clock, mode, save, data log entry, contrast, custom LG adapter, off,
// sleep and calibration.
//
// Each builds one command, queues it and returns at once: 1 when queued, 0 when the meter is
// not active or its queue is full. Where the meter's answer carries a value, the reply
// decoding stores it in the record for the queries to find.
#pragma once

#include <cstdint>

#include "link/CTavrinComm.h"

namespace tavrin::actions {

// Sends the channel in *channel; *channel then receives the channel the meter reported in its
// answer to the previous channel command (0 before any). A slot without a meter leaves
// *channel as it is.
int32_t SetCurrentInputChannel(CTavrinComm& comm, uint16_t index, uint8_t* channel);
// The set point goes out as its four IEEE-754 bytes, least significant first. The record's
// copy changes only when the meter's answer is decoded.
int32_t SetCurrentIrrSetPoint(CTavrinComm& comm, uint16_t index, const float* setPoint);
int32_t SetCurrentRefSetPoint(CTavrinComm& comm, uint16_t index, const float* setPoint);
// Date and clock in the order the meter writes them; the queries hand them back so.
int32_t SetRTD(CTavrinComm& comm, uint16_t index, uint8_t first, uint8_t second, uint8_t third);
int32_t SetRTC(CTavrinComm& comm, uint16_t index, uint8_t first, uint8_t second, uint8_t third);
int32_t SetMode(CTavrinComm& comm, uint16_t index, uint16_t mode);
int32_t Save(CTavrinComm& comm, uint16_t index);
int32_t AddCurrentReadingToDataLog(CTavrinComm& comm, uint16_t index);
int32_t SetLCDContrast(CTavrinComm& comm, uint16_t index, uint8_t contrast);
int32_t SetCustomLGAdapter(CTavrinComm& comm, uint16_t index, uint8_t value);
int32_t TurnRadiometerOff(CTavrinComm& comm, uint16_t index);
int32_t PutRadiometerToSleep(CTavrinComm& comm, uint16_t index);
int32_t PerformCalibrationCmd(CTavrinComm& comm, uint16_t index);

}  // namespace tavrin::actions
