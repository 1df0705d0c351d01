/*
 * Carries service commands to the link: SendSet and AskNow wait for the exchange to end, while
 * AskLater and QueueSet only queue. Each of them first turns the index into a slot and stops with
 * 0 if that slot has no record.
 */
#include "service/ServiceExchange.h"

#include <cstring>

#include "link/Crc8.h"

namespace tavrin::service {

void WipeBytes(void* bytes, size_t length)
{
    // Writes through a volatile pointer count as observable, so the compiler must keep them even
    // when the buffer is never read again.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    for (size_t i = 0; i < length; ++i) {
        p[i] = 0;
    }
}

bool FrameAtNominalLength(std::string_view text, size_t nominalLength, Frame& frame)
{
    frame.length = 0;
    // The 3 extra bytes are two check digits and the carriage return: a 14-character text puts
    // them at offsets 14 to 16, for a length of 17.
    if (text.size() != nominalLength || nominalLength + 3 > frame.bytes.size()) {
        return false;
    }
    std::memcpy(frame.bytes.data(), text.data(), text.size());
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    frame.bytes[nominalLength] = digits.high;
    frame.bytes[nominalLength + 1] = digits.low;
    frame.bytes[nominalLength + 2] = '\r';
    frame.length = nominalLength + 3;
    return true;
}

int32_t SendSet(CTavrinComm& comm, uint32_t index, std::string_view text, size_t nominalLength,
                uint16_t code)
{
    const uint16_t slot = MeterSlot(index);
    if (comm.Record(slot) == nullptr || !comm.IsActive(slot)) {
        return 0;
    }
    Frame frame;
    // Declared after the frame, so it is destroyed first and wipes a buffer that still exists,
    // also on the early return below.
    const WipeOnExit wipe(frame.bytes.data(), frame.bytes.size());
    if (!FrameAtNominalLength(text, nominalLength, frame)) {
        return 0;
    }
    return comm.SendAndWait(slot, frame.View(), code) != 0 ? 1 : 0;
}

int32_t AskNow(CTavrinComm& comm, uint32_t index, const std::optional<std::string>& text,
               uint16_t code, const CopyOut& copyOut)
{
    const uint16_t slot = MeterSlot(index);
    if (comm.Record(slot) == nullptr) {
        return 0;
    }
    int32_t result = 0;
    if (text) {
        result = comm.ExchangeCommand(slot, *text, code) != 0 ? 1 : 0;
    }
    // The exchange never deletes a record; the slot is looked up again all the same rather
    // than trusting a pointer across a call into the link.
    if (CFTDIDevice* record = comm.Record(slot)) {
        copyOut(*record);
    }
    return result;
}

int32_t AskLater(CTavrinComm& comm, uint32_t index, std::string_view text, uint16_t code,
                 const CopyOut& copyOut)
{
    const uint16_t slot = MeterSlot(index);
    CFTDIDevice* record = comm.Record(slot);
    if (record == nullptr) {
        return 0;
    }
    // Copying comes before queueing, so the outputs never hold the answer to this call's own
    // query.
    copyOut(*record);
    return comm.QueueCommand(slot, text, code) != 0 ? 1 : 0;
}

int32_t QueueSet(CTavrinComm& comm, uint32_t index, std::string_view text, uint16_t code)
{
    const uint16_t slot = MeterSlot(index);
    if (comm.Record(slot) == nullptr || !comm.IsActive(slot)) {
        return 0;
    }
    const Frame frame = MakeFrame(text);
    // A zero length is taken as no usable frame, and nothing is queued.
    if (frame.length == 0) {
        return 0;
    }
    return comm.EnqueueFrame(slot, frame.Data(), frame.length, code) != 0 ? 1 : 0;
}

}  // namespace tavrin::service
