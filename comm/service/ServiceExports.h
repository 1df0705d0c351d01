// Calibration and service exports: the working wavelength and the calibration and gain
// tables, identity and due dates, gain control, calibration mode, coefficients and defaults,
// the service password and the software version.
//
// Each export takes the caller's 32-bit meter index (low 16 bits select the slot) and returns
// 1 for done and 0 for not done. A value wider than its command's form is refused with 0 and
// nothing is sent.
#pragma once

#include <cstdint>

#include "link/CTavrinComm.h"

namespace tavrin::service {

// ---- Working wavelength and calibration tables ----
int32_t SetWaveLength(CTavrinComm& comm, uint32_t index, int32_t wavelength);
int32_t GetWaveLength(CTavrinComm& comm, uint32_t index, uint16_t* wavelength);
int32_t SetWavelengthCalData(CTavrinComm& comm, uint32_t index, int32_t wavelength, float value);
int32_t GetWavelengthCalData(CTavrinComm& comm, uint32_t index, int32_t wavelength, float* value);
int32_t SetHWGainData(CTavrinComm& comm, uint32_t index, int32_t first, int32_t second,
                      float value);
int32_t GetHWGainData(CTavrinComm& comm, uint32_t index, int32_t first, int32_t second,
                      float* value);

// ---- Service identity and due dates ----
int32_t SetHeadSerialNumber(CTavrinComm& comm, uint32_t index, int32_t serialNumber);
int32_t GetHeadSerialNumber(CTavrinComm& comm, uint32_t index, uint16_t* serialNumber);
int32_t SetSerialNumber(CTavrinComm& comm, uint32_t index, int32_t serialNumber);
int32_t SetCalDueDate(CTavrinComm& comm, uint32_t index, int32_t first, int32_t second,
                      int32_t third);
int32_t SetOPRCalDueDate(CTavrinComm& comm, uint32_t index, int32_t first, int32_t second,
                         int32_t third);
int32_t RequestOPRCalDueDate(CTavrinComm& comm, uint32_t index, uint8_t* first, uint8_t* second,
                             uint8_t* third);

// ---- Gain, calibration mode, coefficients and defaults ----
int32_t SetGainControlState(CTavrinComm& comm, uint32_t index, int32_t state);
int32_t GetGainControlState(CTavrinComm& comm, uint32_t index, uint8_t* state);
int32_t SetGainControlLevel(CTavrinComm& comm, uint32_t index, int32_t level);
int32_t GetGainControlLevel(CTavrinComm& comm, uint32_t index, uint8_t* level);
int32_t SetCalibrationMode(CTavrinComm& comm, uint32_t index, int32_t mode);
int32_t GetCalibrationMode(CTavrinComm& comm, uint32_t index, uint8_t* mode);
int32_t SetPGA(CTavrinComm& comm, uint32_t index, int32_t gain);
int32_t GetOffsetSlope(CTavrinComm& comm, uint32_t index, float* offset, float* slope, float* third,
                       float* fourth);
int32_t GetCurrentOffsetSlope();
int32_t SetTMOData(CTavrinComm& comm, uint32_t index, float value);
int32_t SetTMSData(CTavrinComm& comm, uint32_t index, float value);
int32_t SetTPOData(CTavrinComm& comm, uint32_t index, float value);
int32_t SetTPSData(CTavrinComm& comm, uint32_t index, float value);
int32_t SetDefaults(CTavrinComm& comm, uint32_t index);

// ---- Service access and software version ----
int32_t SendPWD(CTavrinComm& comm, uint32_t index, const char* password);
int32_t GetSoftwareVersion(CTavrinComm& comm, uint32_t index, int32_t* version);

}  // namespace tavrin::service
