// Exports of the calibration and service commands.
#include "api/Library.h"
#include "service/ServiceExports.h"

using namespace tavrin;

extern "C" {

// Passes calibration and service commands from C callers to the service functions. Each export
// makes one such call inside api::Enter, so it waits its turn on the library lock, returns the
// function's result and turns an exception into 0. The Set exports take their numbers by value,
// while results come back through pointers. Arguments are forwarded as they arrive, so any range
// rule belongs to the service function, not to this layer.
TAVRIN_API int32_t TAVRIN_CALL SetWaveLength(uint32_t index, int32_t wavelength)
{
    return api::Enter([&] { return service::SetWaveLength(api::Comm(), index, wavelength); });
}

// The result is a uint16_t although SetWaveLength takes an int32_t, so the range that can be read
// back is 0 to 65535.
TAVRIN_API int32_t TAVRIN_CALL GetWaveLength(uint32_t index, uint16_t* wavelength)
{
    return api::Enter([&] { return service::GetWaveLength(api::Comm(), index, wavelength); });
}

TAVRIN_API int32_t TAVRIN_CALL SetWavelengthCalData(uint32_t index, int32_t wavelength, float value)
{
    return api::Enter(
        [&] { return service::SetWavelengthCalData(api::Comm(), index, wavelength, value); });
}

// wavelength is an input here, passed by value; value is the one output.
TAVRIN_API int32_t TAVRIN_CALL GetWavelengthCalData(uint32_t index, int32_t wavelength,
                                                    float* value)
{
    return api::Enter(
        [&] { return service::GetWavelengthCalData(api::Comm(), index, wavelength, value); });
}

TAVRIN_API int32_t TAVRIN_CALL SetHWGainData(uint32_t index, int32_t first, int32_t second,
                                             float value)
{
    return api::Enter(
        [&] { return service::SetHWGainData(api::Comm(), index, first, second, value); });
}

TAVRIN_API int32_t TAVRIN_CALL GetHWGainData(uint32_t index, int32_t first, int32_t second,
                                             float* value)
{
    // first and second go on in the same order as in SetHWGainData. Both are int32_t, so swapping
    // them in just one of the two exports would compile and make the same pair of arguments mean
    // different things when setting and reading.
    return api::Enter(
        [&] { return service::GetHWGainData(api::Comm(), index, first, second, value); });
}

TAVRIN_API int32_t TAVRIN_CALL SetHeadSerialNumber(uint32_t index, int32_t serialNumber)
{
    // No narrowing happens on the way: -1 or 70000 reaches the service function as given, although
    // GetHeadSerialNumber reports through a uint16_t.
    return api::Enter(
        [&] { return service::SetHeadSerialNumber(api::Comm(), index, serialNumber); });
}

TAVRIN_API int32_t TAVRIN_CALL GetHeadSerialNumber(uint32_t index, uint16_t* serialNumber)
{
    return api::Enter(
        [&] { return service::GetHeadSerialNumber(api::Comm(), index, serialNumber); });
}

TAVRIN_API int32_t TAVRIN_CALL SetSerialNumber(uint32_t index, int32_t serialNumber)
{
    return api::Enter([&] { return service::SetSerialNumber(api::Comm(), index, serialNumber); });
}

// Takes three int32_t values where SetRTD and SetRTC take bytes, so 260 is forwarded as 260 and
// not cut down to 4.
TAVRIN_API int32_t TAVRIN_CALL SetCalDueDate(uint32_t index, int32_t first, int32_t second,
                                             int32_t third)
{
    return api::Enter(
        [&] { return service::SetCalDueDate(api::Comm(), index, first, second, third); });
}

TAVRIN_API int32_t TAVRIN_CALL SetOPRCalDueDate(uint32_t index, int32_t first, int32_t second,
                                                int32_t third)
{
    return api::Enter(
        [&] { return service::SetOPRCalDueDate(api::Comm(), index, first, second, third); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestOPRCalDueDate(uint32_t index, uint8_t* first, uint8_t* second,
                                                    uint8_t* third)
{
    // The three pointers are handed on one by one, unlike in RequestCalDueDate, which gathers them
    // in an array first.
    return api::Enter(
        [&] { return service::RequestOPRCalDueDate(api::Comm(), index, first, second, third); });
}

TAVRIN_API int32_t TAVRIN_CALL SetGainControlState(uint32_t index, int32_t state)
{
    return api::Enter([&] { return service::SetGainControlState(api::Comm(), index, state); });
}

// state points to a single byte while SetGainControlState takes an int32_t, so a host needs a
// separate byte variable for reading the state back. The level and calibration mode pairs differ
// in the same way.
TAVRIN_API int32_t TAVRIN_CALL GetGainControlState(uint32_t index, uint8_t* state)
{
    return api::Enter([&] { return service::GetGainControlState(api::Comm(), index, state); });
}

TAVRIN_API int32_t TAVRIN_CALL SetGainControlLevel(uint32_t index, int32_t level)
{
    return api::Enter([&] { return service::SetGainControlLevel(api::Comm(), index, level); });
}

TAVRIN_API int32_t TAVRIN_CALL GetGainControlLevel(uint32_t index, uint8_t* level)
{
    return api::Enter([&] { return service::GetGainControlLevel(api::Comm(), index, level); });
}

TAVRIN_API int32_t TAVRIN_CALL SetCalibrationMode(uint32_t index, int32_t mode)
{
    return api::Enter([&] { return service::SetCalibrationMode(api::Comm(), index, mode); });
}

TAVRIN_API int32_t TAVRIN_CALL GetCalibrationMode(uint32_t index, uint8_t* mode)
{
    return api::Enter([&] { return service::GetCalibrationMode(api::Comm(), index, mode); });
}

TAVRIN_API int32_t TAVRIN_CALL SetPGA(uint32_t index, int32_t gain)
{
    return api::Enter([&] { return service::SetPGA(api::Comm(), index, gain); });
}

TAVRIN_API int32_t TAVRIN_CALL GetOffsetSlope(uint32_t index, float* offset, float* slope,
                                              float* third, float* fourth)
{
    // All four outputs are float pointers, told apart by position alone, so this order has to
    // match the service function's parameters.
    return api::Enter(
        [&] { return service::GetOffsetSlope(api::Comm(), index, offset, slope, third, fourth); });
}

TAVRIN_API int32_t TAVRIN_CALL GetCurrentOffsetSlope(void)
{
    // Takes no index and never calls Comm(), so this export does not cause TAVRIN_TIMING to be
    // read; that waits for the first export that does reach App(). It still takes the lock like
    // the others.
    return api::Enter([&] { return service::GetCurrentOffsetSlope(); });
}

// The float comes by value, unlike in SetCurrentIrrSetPoint, so a host may pass a literal. The
// three exports that follow take theirs the same way.
TAVRIN_API int32_t TAVRIN_CALL SetTMOData(uint32_t index, float value)
{
    return api::Enter([&] { return service::SetTMOData(api::Comm(), index, value); });
}

TAVRIN_API int32_t TAVRIN_CALL SetTMSData(uint32_t index, float value)
{
    return api::Enter([&] { return service::SetTMSData(api::Comm(), index, value); });
}

TAVRIN_API int32_t TAVRIN_CALL SetTPOData(uint32_t index, float value)
{
    return api::Enter([&] { return service::SetTPOData(api::Comm(), index, value); });
}

TAVRIN_API int32_t TAVRIN_CALL SetTPSData(uint32_t index, float value)
{
    return api::Enter([&] { return service::SetTPSData(api::Comm(), index, value); });
}

TAVRIN_API int32_t TAVRIN_CALL SetDefaults(uint32_t index)
{
    return api::Enter([&] { return service::SetDefaults(api::Comm(), index); });
}

// Only the pointer is passed on, with no length beside it. The caller must keep the text unchanged
// until the call returns, including any time spent waiting for the lock.
TAVRIN_API int32_t TAVRIN_CALL SendPWD(uint32_t index, const char* password)
{
    return api::Enter([&] { return service::SendPWD(api::Comm(), index, password); });
}

// version points to a full int32_t, wider than the one-byte and two-byte integers the other
// getters here fill.
TAVRIN_API int32_t TAVRIN_CALL GetSoftwareVersion(uint32_t index, int32_t* version)
{
    return api::Enter([&] { return service::GetSoftwareVersion(api::Comm(), index, version); });
}

}  // extern "C"
