// Gain control, calibration mode, amplifier gain, the four correction coefficients, the
// offset and slope values, and the meter's defaults.
#include "link/ExportShapes.h"
#include "service/NumberForms.h"
#include "service/ServiceExports.h"

namespace tavrin::service {

using shapes::SynchronousGet;
using shapes::SynchronousSet;

namespace {
// Replies to the gain control and calibration mode setters echo the value and fill the same
// field as the matching query; the coefficient, defaults and amplifier gain replies only
// acknowledge.
constexpr size_t kTwoDigitSetLength = 7;      // KGC=xnn and the like
constexpr size_t kCoefficientSetLength = 13;  // Xbt=xhhhhhhhh and the like
constexpr size_t kDefaultsLength = 3;         // Def

int32_t SetTwoDigit(CTavrinComm& comm, uint32_t index, ResponseCode code, int32_t value)
{
    return SynchronousSet(comm, index, {code, TwoDigitForm(value)}, kTwoDigitSetLength);
}

int32_t SetCoefficient(CTavrinComm& comm, uint32_t index, ResponseCode code, float value)
{
    return SynchronousSet(comm, index, {code, FloatHexForm(value)}, kCoefficientSetLength);
}
}  // namespace

int32_t SetGainControlState(CTavrinComm& comm, uint32_t index, int32_t state)
{
    return SetTwoDigit(comm, index, response::SetGainControlState, state);
}

int32_t GetGainControlState(CTavrinComm& comm, uint32_t index, uint8_t* state)
{
    return SynchronousGet(comm, index, response::GainControlState, [&](const CFTDIDevice& record) {
        *state = static_cast<uint8_t>(record.GainControlState);
    });
}

int32_t SetGainControlLevel(CTavrinComm& comm, uint32_t index, int32_t level)
{
    return SetTwoDigit(comm, index, response::SetGainControlLevel, level);
}

int32_t GetGainControlLevel(CTavrinComm& comm, uint32_t index, uint8_t* level)
{
    return SynchronousGet(comm, index, response::GainControlLevel,
                          [&](const CFTDIDevice& record) { *level = record.GainControlLevel; });
}

int32_t SetCalibrationMode(CTavrinComm& comm, uint32_t index, int32_t mode)
{
    return SetTwoDigit(comm, index, response::SetCalibrationMode, mode);
}

int32_t GetCalibrationMode(CTavrinComm& comm, uint32_t index, uint8_t* mode)
{
    return SynchronousGet(comm, index, response::CalibrationMode,
                          [&](const CFTDIDevice& record) { *mode = record.CalibrationMode; });
}

int32_t SetPGA(CTavrinComm& comm, uint32_t index, int32_t gain)
{
    return SetTwoDigit(comm, index, response::SetPga, gain);
}

int32_t GetOffsetSlope(CTavrinComm& comm, uint32_t index, float* offset, float* slope, float* third,
                       float* fourth)
{
    // No reply fills the last two elements, so the third and fourth outputs read 0.0.
    return SynchronousGet(comm, index, response::OffsetSlope, [&](const CFTDIDevice& record) {
        *offset = record.OffsetSlope[0];
        *slope = record.OffsetSlope[1];
        *third = record.OffsetSlope[2];
        *fourth = record.OffsetSlope[3];
    });
}

// Hosts bind it by name; it asks the meter nothing and hands out nothing.
int32_t GetCurrentOffsetSlope()
{
    return 0;
}

int32_t SetTMOData(CTavrinComm& comm, uint32_t index, float value)
{
    return SetCoefficient(comm, index, response::SetTmoData, value);
}

int32_t SetTMSData(CTavrinComm& comm, uint32_t index, float value)
{
    return SetCoefficient(comm, index, response::SetTmsData, value);
}

int32_t SetTPOData(CTavrinComm& comm, uint32_t index, float value)
{
    return SetCoefficient(comm, index, response::SetTpoData, value);
}

int32_t SetTPSData(CTavrinComm& comm, uint32_t index, float value)
{
    return SetCoefficient(comm, index, response::SetTpsData, value);
}

int32_t SetDefaults(CTavrinComm& comm, uint32_t index)
{
    return SynchronousSet(comm, index, response::SetDefaults, kDefaultsLength);
}

}  // namespace tavrin::service
