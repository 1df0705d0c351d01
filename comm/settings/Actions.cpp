#include "settings/Actions.h"

#include <bit>
#include <cstdio>
#include <string>
#include <string_view>

#include "link/ExportShapes.h"

namespace tavrin::actions {

namespace {

using shapes::QueuedSet;

// The values of these commands are at most 11 characters; every command fits a queue entry
// with its frame.
constexpr size_t kArgumentsBuffer = 16;

int32_t QueueDecimal(CTavrinComm& comm, uint16_t index, ResponseCode code, uint16_t value)
{
    return QueuedSet(comm, index, {code, std::to_string(value)});
}

// The meter reads a single-precision value as its bytes in memory order of a little-endian
// machine: least significant byte first, each byte high nibble first.
int32_t QueueFloat(CTavrinComm& comm, uint16_t index, ResponseCode code, float value)
{
    const auto bits = std::bit_cast<uint32_t>(value);
    char digits[kArgumentsBuffer];
    const int length =
        std::snprintf(digits, sizeof digits, "%02X%02X%02X%02X", bits & 0xFFu, (bits >> 8) & 0xFFu,
                      (bits >> 16) & 0xFFu, (bits >> 24) & 0xFFu);
    return QueuedSet(comm, index, {code, std::string_view{digits, static_cast<size_t>(length)}});
}

// A date or a time: three groups of two decimal digits and their separator.
int32_t QueueGroups(CTavrinComm& comm, uint16_t index, ResponseCode code, char separator,
                    uint8_t first, uint8_t second, uint8_t third)
{
    char groups[kArgumentsBuffer];
    const int length = std::snprintf(groups, sizeof groups, "%02d%c%02d%c%02d", first, separator,
                                     second, separator, third);
    return QueuedSet(comm, index, {code, std::string_view{groups, static_cast<size_t>(length)}});
}

}  // namespace

int32_t SetCurrentInputChannel(CTavrinComm& comm, uint16_t index, uint8_t* channel)
{
    // The meter's answer comes later; the caller gets the answer to the previous command.
    return shapes::QueuedGet(
        comm, index, {response::SetInputChannel, std::to_string(*channel)},
        [&](const CFTDIDevice& record) { *channel = record.InputChannelReply; });
}

int32_t SetCurrentIrrSetPoint(CTavrinComm& comm, uint16_t index, const float* setPoint)
{
    return QueueFloat(comm, index, response::SetIrrSetPoint, *setPoint);
}

int32_t SetCurrentRefSetPoint(CTavrinComm& comm, uint16_t index, const float* setPoint)
{
    return QueueFloat(comm, index, response::SetRefSetPoint, *setPoint);
}

int32_t SetRTD(CTavrinComm& comm, uint16_t index, uint8_t first, uint8_t second, uint8_t third)
{
    return QueueGroups(comm, index, response::SetTimeDate, '/', first, second, third);
}

int32_t SetRTC(CTavrinComm& comm, uint16_t index, uint8_t first, uint8_t second, uint8_t third)
{
    return QueueGroups(comm, index, response::SetRtc, ':', first, second, third);
}

int32_t SetMode(CTavrinComm& comm, uint16_t index, uint16_t mode)
{
    return QueueDecimal(comm, index, response::SetMode, mode);
}

int32_t Save(CTavrinComm& comm, uint16_t index)
{
    return QueuedSet(comm, index, response::Save);
}

int32_t AddCurrentReadingToDataLog(CTavrinComm& comm, uint16_t index)
{
    return QueuedSet(comm, index, response::AddToDataLog);
}

int32_t SetLCDContrast(CTavrinComm& comm, uint16_t index, uint8_t contrast)
{
    return QueueDecimal(comm, index, response::SetContrast, contrast);
}

int32_t SetCustomLGAdapter(CTavrinComm& comm, uint16_t index, uint8_t value)
{
    return QueueDecimal(comm, index, response::SetCld, value);
}

int32_t TurnRadiometerOff(CTavrinComm& comm, uint16_t index)
{
    return QueuedSet(comm, index, response::TurnOff);
}

int32_t PutRadiometerToSleep(CTavrinComm& comm, uint16_t index)
{
    return QueuedSet(comm, index, response::Sleep);
}

int32_t PerformCalibrationCmd(CTavrinComm& comm, uint16_t index)
{
    return QueuedSet(comm, index, response::PerformCalibration);
}

}  // namespace tavrin::actions
