#include "link/ExportShapes.h"

#include "link/Framing.h"
#include "link/Wipe.h"

namespace tavrin::shapes {

namespace {

// The command's frame: its code's stem, its arguments, the check digits and the carriage
// return; empty when an argument did not fit its form or the text is longer than any command.
Frame FrameOf(const Command& command)
{
    return command.arguments ? MakeFrame(CommandStem(command.code), *command.arguments) : Frame{};
}

// 1 when the command's frame was queued for the polling cycle.
int32_t Queue(CTavrinComm& comm, uint16_t slot, const Command& command)
{
    if (!comm.IsActive(slot)) {
        return 0;
    }
    const Frame frame = FrameOf(command);
    return frame.length != 0 &&
                   comm.EnqueueFrame(slot, frame.Data(), frame.length, command.code) != 0
               ? 1
               : 0;
}

}  // namespace

int32_t QueuedGet(CTavrinComm& comm, uint32_t index, Command query, const CopyOut& copyOut)
{
    const uint16_t slot = MeterSlot(index);
    CFTDIDevice* record = comm.Record(slot);
    if (record == nullptr) {
        return 0;
    }
    copyOut(*record);
    return Queue(comm, slot, query);
}

int32_t QueuedGetFresh(CTavrinComm& comm, uint32_t index, Command query,
                       int32_t CFTDIDevice::*fresh, const CopyOut& copyOut)
{
    int32_t wasFresh = 0;
    // A full queue simply drops the query; the caller learns whether the values are fresh.
    QueuedGet(comm, index, query, [&](CFTDIDevice& record) {
        wasFresh = record.*fresh;
        copyOut(record);
        record.*fresh = 0;
    });
    return wasFresh;
}

int32_t SynchronousGet(CTavrinComm& comm, uint32_t index, Command query, const CopyOut& copyOut)
{
    const uint16_t slot = MeterSlot(index);
    if (comm.Record(slot) == nullptr) {
        return 0;
    }
    int32_t result = 0;
    if (comm.IsActive(slot)) {
        const Frame frame = FrameOf(query);
        if (frame.length != 0) {
            result = comm.SendAndWait(slot, frame.View(), query.code) != 0 ? 1 : 0;
        }
    }
    // The exchange never deletes a record; the slot is looked up again all the same rather
    // than trusting a pointer across a call into the link.
    if (CFTDIDevice* record = comm.Record(slot)) {
        copyOut(*record);
    }
    return result;
}

int32_t QueuedSet(CTavrinComm& comm, uint32_t index, Command command)
{
    return Queue(comm, MeterSlot(index), command);
}

int32_t SynchronousSet(CTavrinComm& comm, uint32_t index, Command command, size_t nominalLength)
{
    const uint16_t slot = MeterSlot(index);
    if (!comm.IsActive(slot) || !command.arguments) {
        return 0;
    }
    Frame frame;
    const WipeOnExit wipe(frame.bytes.data(), frame.bytes.size());
    if (!FrameAtNominalLength(CommandStem(command.code), *command.arguments, nominalLength,
                              frame)) {
        return 0;
    }
    return comm.SendAndWait(slot, frame.View(), command.code) != 0 ? 1 : 0;
}

}  // namespace tavrin::shapes
