/*
 * A stand-in for TavrinComm.dll, built into several prepared library files that differ in
 * their version record and in which exports they lack (see CMakeLists.txt). It records the
 * calls the control panel makes and plays meters that a test sets up.
 *
 * The six exports the panel calls have the library's signatures; the others are only there
 * so that the panel's lookup finds them, and are never called.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define FAKE_EXPORT __attribute__((visibility("default")))

static char callLog[4096];
static int32_t meterCount;
static uint32_t activeMeters; /* bit i: slot i holds an active meter, for slots 0 to 31 */

static void Record(const char* call, long index)
{
    const size_t used = strlen(callLog);
    if (index < 0) {
        snprintf(callLog + used, sizeof callLog - used, "%s ", call);
    } else {
        snprintf(callLog + used, sizeof callLog - used, "%s(%ld) ", call, index);
    }
}

/* Test controls. */
FAKE_EXPORT void FakeComm_Reset(int32_t count, uint32_t active)
{
    callLog[0] = '\0';
    meterCount = count;
    activeMeters = active;
}

FAKE_EXPORT const char* FakeComm_CallLog(void)
{
    return callLog;
}

/* The exports the panel calls. */
FAKE_EXPORT int32_t UpdateData(void)
{
    Record("UpdateData", -1);
    return 1;
}

FAKE_EXPORT int32_t GetNumDevicesConnected(void)
{
    Record("GetNumDevicesConnected", -1);
    return meterCount;
}

FAKE_EXPORT int32_t DeviceActive(uint16_t index)
{
    Record("DeviceActive", index);
    return index < 32 && (activeMeters >> index) & 1u;
}

FAKE_EXPORT int32_t SetHexMode(uint16_t index)
{
    Record("SetHexMode", index);
    return 1;
}

FAKE_EXPORT int32_t GetFiveFreqSetPoints(uint16_t index, uint16_t* option1, uint16_t* option2,
                                         uint16_t* option3, uint16_t* option4, uint16_t* option5)
{
    Record("GetFiveFreqSetPoints", index);
    *option1 = 365;
    *option2 = 405;
    *option3 = 450;
    *option4 = 530;
    *option5 = 0;
    return 0;
}

FAKE_EXPORT int32_t SetFiveFreqSetPoints(uint16_t index, uint16_t slot, uint16_t value)
{
    (void)slot;
    (void)value;
    Record("SetFiveFreqSetPoints", index);
    return 1;
}

/* Bound, never called. */
#define UNCALLED(name)             \
    FAKE_EXPORT int32_t name(void) \
    {                              \
        Record(#name, -1);         \
        return 0;                  \
    }

/* clang-format off */
UNCALLED(DataReady)
UNCALLED(GetDeviceName)
UNCALLED(GetDeviceDescription)
UNCALLED(SetDeviceName)
UNCALLED(GetInformation)
UNCALLED(SetProgramMode)
UNCALLED(GetUnitStatus)
UNCALLED(GetOutputPower)
UNCALLED(RequestReference)
UNCALLED(RequestIrradiance)
UNCALLED(RequestCLA)
UNCALLED(RequestAD)
UNCALLED(RequestTemperature)
UNCALLED(RequestInputChannel)
UNCALLED(RequestContrast)
UNCALLED(RequestPGA)
UNCALLED(RequestSetPoint)
UNCALLED(RequestNumStoredReadings)
UNCALLED(RequestNextStoredReading)
UNCALLED(RequestStoredReading)
UNCALLED(RequestReadingNumber)
UNCALLED(RequestSN)
UNCALLED(RequestCalDueDate)
UNCALLED(RequestTimeDate)
UNCALLED(RequestRTC)
UNCALLED(RequestMode)
UNCALLED(RequestIdentity)
UNCALLED(RequestLGC)
UNCALLED(SetDecMode)
UNCALLED(RequestKeysPressed)
UNCALLED(RequestLGA)
UNCALLED(Read1WireBus)
UNCALLED(RequestCLD)
UNCALLED(SetCurrentInputChannel)
UNCALLED(SetCurrentIrrSetPoint)
UNCALLED(SetCurrentRefSetPoint)
UNCALLED(SetRTD)
UNCALLED(SetRTC)
UNCALLED(SetMode)
UNCALLED(Save)
UNCALLED(AddCurrentReadingToDataLog)
UNCALLED(SetLCDContrast)
UNCALLED(SetCustomLGAdapter)
UNCALLED(TurnRadiometerOff)
UNCALLED(PutRadiometerToSleep)
UNCALLED(PerformCalibrationCmd)
UNCALLED(GetSoftwareVersion)
UNCALLED(WakeRadiometer)
UNCALLED(SetWaveLength)
UNCALLED(GetWaveLength)
UNCALLED(RequestOPRCalDueDate)
UNCALLED(SetOPRCalDueDate)
UNCALLED(SetHeadSerialNumber)
UNCALLED(GetHeadSerialNumber)
UNCALLED(SetGainControlState)
UNCALLED(GetGainControlState)
UNCALLED(SetGainControlLevel)
UNCALLED(GetGainControlLevel)
UNCALLED(SetWavelengthCalData)
UNCALLED(GetWavelengthCalData)
UNCALLED(SetHWGainData)
UNCALLED(GetHWGainData)
UNCALLED(SetCalibrationMode)
UNCALLED(GetCalibrationMode)

#ifndef FAKE_WITHOUT_GET_CURRENT_OFFSET_SLOPE
UNCALLED(GetCurrentOffsetSlope)
#endif

/* Not bound by the panel: a library without it is still accepted. */
#ifndef FAKE_WITHOUT_CHECK_HEX_STATUS
UNCALLED(CheckHexStatus)
#endif
/* clang-format on */
