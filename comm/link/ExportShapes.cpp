#include "link/ExportShapes.h"

#include "link/Framing.h"
#include "link/Wipe.h"

namespace tavrin::shapes {

int32_t QueuedGet(CTavrinComm& comm, uint32_t index, std::string_view query, uint16_t code,
                  const CopyOut& copyOut)
{
    const uint16_t slot = MeterSlot(index);
    CFTDIDevice* record = comm.Record(slot);
    if (record == nullptr) {
        return 0;
    }
    copyOut(*record);
    return comm.QueueCommand(slot, query, code) != 0 ? 1 : 0;
}

int32_t QueuedGetFresh(CTavrinComm& comm, uint32_t index, std::string_view query, uint16_t code,
                       int32_t CFTDIDevice::*fresh, const CopyOut& copyOut)
{
    int32_t wasFresh = 0;
    // A full queue simply drops the query; the caller learns whether the values are fresh.
    QueuedGet(comm, index, query, code, [&](CFTDIDevice& record) {
        wasFresh = record.*fresh;
        copyOut(record);
        record.*fresh = 0;
    });
    return wasFresh;
}

int32_t SynchronousGet(CTavrinComm& comm, uint32_t index, std::optional<std::string_view> query,
                       uint16_t code, const CopyOut& copyOut)
{
    const uint16_t slot = MeterSlot(index);
    if (comm.Record(slot) == nullptr) {
        return 0;
    }
    int32_t result = 0;
    if (query) {
        result = comm.ExchangeCommand(slot, *query, code) != 0 ? 1 : 0;
    }
    // The exchange never deletes a record; the slot is looked up again all the same rather
    // than trusting a pointer across a call into the link.
    if (CFTDIDevice* record = comm.Record(slot)) {
        copyOut(*record);
    }
    return result;
}

int32_t QueuedSet(CTavrinComm& comm, uint32_t index, std::string_view text, uint16_t code)
{
    const uint16_t slot = MeterSlot(index);
    if (!comm.IsActive(slot)) {
        return 0;
    }
    const Frame frame = MakeFrame(text);
    if (frame.length == 0) {
        return 0;
    }
    return comm.EnqueueFrame(slot, frame.Data(), frame.length, code) != 0 ? 1 : 0;
}

int32_t SynchronousSet(CTavrinComm& comm, uint32_t index, std::string_view text,
                       size_t nominalLength, uint16_t code)
{
    const uint16_t slot = MeterSlot(index);
    if (!comm.IsActive(slot)) {
        return 0;
    }
    Frame frame;
    const WipeOnExit wipe(frame.bytes.data(), frame.bytes.size());
    if (!FrameAtNominalLength(text, nominalLength, frame)) {
        return 0;
    }
    return comm.SendAndWait(slot, frame.View(), code) != 0 ? 1 : 0;
}

}  // namespace tavrin::shapes
