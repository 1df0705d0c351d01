#include "settings/Actions.h"

#include <bit>
#include <cstdio>
#include <string_view>

#include "link/ExportShapes.h"

namespace tavrin::actions {

namespace {

// The longest command here is 15 characters; every one fits a queue entry with its frame.
constexpr size_t kCommandBuffer = 30;

int32_t QueueDecimal(CTavrinComm& comm, uint16_t index, const char* word, uint16_t value,
                     uint16_t code)
{
    char text[kCommandBuffer];
    const int length = std::snprintf(text, sizeof text, "%s%d", word, value);
    return comm.QueueCommand(index, {text, static_cast<size_t>(length)}, code);
}

// The meter reads a single-precision value as its bytes in memory order of a little-endian
// machine: least significant byte first, each byte high nibble first.
int32_t QueueFloat(CTavrinComm& comm, uint16_t index, const char* word, float value, uint16_t code)
{
    const auto bits = std::bit_cast<uint32_t>(value);
    char text[kCommandBuffer];
    const int length =
        std::snprintf(text, sizeof text, "%s%02X%02X%02X%02X", word, bits & 0xFFu,
                      (bits >> 8) & 0xFFu, (bits >> 16) & 0xFFu, (bits >> 24) & 0xFFu);
    return shapes::QueuedSet(comm, index, {text, static_cast<size_t>(length)}, code);
}

}  // namespace

int32_t SetCurrentInputChannel(CTavrinComm& comm, uint16_t index, uint8_t* channel)
{
    char text[kCommandBuffer];
    const int length = std::snprintf(text, sizeof text, "Inp=%d", *channel);
    // The meter's answer comes later; the caller gets the answer to the previous command.
    return shapes::QueuedGet(
        comm, index, {text, static_cast<size_t>(length)}, response::SetInputChannel,
        [&](const CFTDIDevice& record) { *channel = record.InputChannelReply; });
}

int32_t SetCurrentIrrSetPoint(CTavrinComm& comm, uint16_t index, const float* setPoint)
{
    return QueueFloat(comm, index, "Set=", *setPoint, response::SetIrrSetPoint);
}

int32_t SetCurrentRefSetPoint(CTavrinComm& comm, uint16_t index, const float* setPoint)
{
    return QueueFloat(comm, index, "Ref=", *setPoint, response::SetRefSetPoint);
}

int32_t SetRTD(CTavrinComm& comm, uint16_t index, uint8_t first, uint8_t second, uint8_t third)
{
    char text[kCommandBuffer];
    const int length = std::snprintf(text, sizeof text, "RTD=%02d/%02d/%02d", first, second, third);
    return comm.QueueCommand(index, {text, static_cast<size_t>(length)}, response::SetTimeDate);
}

int32_t SetRTC(CTavrinComm& comm, uint16_t index, uint8_t first, uint8_t second, uint8_t third)
{
    char text[kCommandBuffer];
    const int length = std::snprintf(text, sizeof text, "RTC=%02d:%02d:%02d", first, second, third);
    return comm.QueueCommand(index, {text, static_cast<size_t>(length)}, response::SetRtc);
}

int32_t SetMode(CTavrinComm& comm, uint16_t index, uint16_t mode)
{
    return QueueDecimal(comm, index, "Mod=", mode, response::SetMode);
}

int32_t Save(CTavrinComm& comm, uint16_t index)
{
    return comm.QueueCommand(index, "Save", response::Save);
}

int32_t AddCurrentReadingToDataLog(CTavrinComm& comm, uint16_t index)
{
    return comm.QueueCommand(index, "DLog", response::AddToDataLog);
}

int32_t SetLCDContrast(CTavrinComm& comm, uint16_t index, uint8_t contrast)
{
    return QueueDecimal(comm, index, "Con=", contrast, response::SetContrast);
}

int32_t SetCustomLGAdapter(CTavrinComm& comm, uint16_t index, uint8_t value)
{
    return QueueDecimal(comm, index, "CLD=", value, response::SetCld);
}

int32_t TurnRadiometerOff(CTavrinComm& comm, uint16_t index)
{
    return comm.QueueCommand(index, "Off", response::TurnOff);
}

int32_t PutRadiometerToSleep(CTavrinComm& comm, uint16_t index)
{
    return comm.QueueCommand(index, "Sleep", response::Sleep);
}

int32_t PerformCalibrationCmd(CTavrinComm& comm, uint16_t index)
{
    return comm.QueueCommand(index, "DoCal", response::PerformCalibration);
}

}  // namespace tavrin::actions
