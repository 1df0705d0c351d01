#pragma once

#include <cstddef>

#include "TavrinComm.h"

namespace tavrin::panel {

// The library exports the control panel binds, in the order in which they are looked up.
// The panel calls six of them; it binds all 71 so that a library lacking any one of them is
// refused at start rather than found wanting later. The library's other exports are not
// looked up, and their absence does not matter.
// clang-format off
#define TAVRIN_PANEL_ENTRY_POINTS(X) \
    X(GetNumDevicesConnected)        \
    X(UpdateData)                    \
    X(DataReady)                     \
    X(DeviceActive)                  \
    X(GetDeviceName)                 \
    X(GetDeviceDescription)          \
    X(SetDeviceName)                 \
    X(GetInformation)                \
    X(SetProgramMode)                \
    X(GetUnitStatus)                 \
    X(GetOutputPower)                \
    X(RequestReference)              \
    X(RequestIrradiance)             \
    X(RequestCLA)                    \
    X(RequestAD)                     \
    X(RequestTemperature)            \
    X(RequestInputChannel)           \
    X(RequestContrast)               \
    X(RequestPGA)                    \
    X(RequestSetPoint)               \
    X(RequestNumStoredReadings)      \
    X(RequestNextStoredReading)      \
    X(RequestStoredReading)          \
    X(RequestReadingNumber)          \
    X(RequestSN)                     \
    X(RequestCalDueDate)             \
    X(RequestTimeDate)               \
    X(RequestRTC)                    \
    X(RequestMode)                   \
    X(RequestIdentity)               \
    X(RequestLGC)                    \
    X(SetHexMode)                    \
    X(SetDecMode)                    \
    X(RequestKeysPressed)            \
    X(RequestLGA)                    \
    X(Read1WireBus)                  \
    X(RequestCLD)                    \
    X(SetCurrentInputChannel)        \
    X(SetCurrentIrrSetPoint)         \
    X(SetCurrentRefSetPoint)         \
    X(SetRTD)                        \
    X(SetRTC)                        \
    X(SetMode)                       \
    X(Save)                          \
    X(AddCurrentReadingToDataLog)    \
    X(SetLCDContrast)                \
    X(SetCustomLGAdapter)            \
    X(TurnRadiometerOff)             \
    X(PutRadiometerToSleep)          \
    X(PerformCalibrationCmd)         \
    X(SetFiveFreqSetPoints)          \
    X(GetFiveFreqSetPoints)          \
    X(GetSoftwareVersion)            \
    X(WakeRadiometer)                \
    X(SetWaveLength)                 \
    X(GetWaveLength)                 \
    X(RequestOPRCalDueDate)          \
    X(SetOPRCalDueDate)              \
    X(SetHeadSerialNumber)           \
    X(GetHeadSerialNumber)           \
    X(SetGainControlState)           \
    X(GetGainControlState)           \
    X(SetGainControlLevel)           \
    X(GetGainControlLevel)           \
    X(SetWavelengthCalData)          \
    X(GetWavelengthCalData)          \
    X(SetHWGainData)                 \
    X(GetHWGainData)                 \
    X(SetCalibrationMode)            \
    X(GetCalibrationMode)            \
    X(GetCurrentOffsetSlope)
// clang-format on

// The table of entry points: one pointer per bound export, named after it and typed from the
// library's header, so a call through it passes its arguments exactly as the export takes them.
struct CommEntryPoints {
#define TAVRIN_PANEL_ENTRY_POINT_MEMBER(name) decltype(&::name) name = nullptr;
    TAVRIN_PANEL_ENTRY_POINTS(TAVRIN_PANEL_ENTRY_POINT_MEMBER)
#undef TAVRIN_PANEL_ENTRY_POINT_MEMBER
};

#define TAVRIN_PANEL_COUNT_ENTRY_POINT(name) +1
constexpr std::size_t kEntryPointCount =
    0 TAVRIN_PANEL_ENTRY_POINTS(TAVRIN_PANEL_COUNT_ENTRY_POINT);
#undef TAVRIN_PANEL_COUNT_ENTRY_POINT
static_assert(kEntryPointCount == 71);

}  // namespace tavrin::panel
