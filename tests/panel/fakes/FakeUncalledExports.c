/*
 * The exports of the stand-in library (FakeCommLibrary.c) that the panel binds but never
 * calls: there only so that its lookup finds them, each recording the call should it come.
 */
#include "FakeCommLibrary.h"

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
