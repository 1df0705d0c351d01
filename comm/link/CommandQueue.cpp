// The per-meter command queue. At most one command per meter is in flight: the sender writes
// the next frame only when no reply is awaited, so every reply can be decoded by the one
// response code that is pending.
#include <cstring>
#include <string>

#include "link/CTavrinComm.h"
#include "link/Framing.h"
#include "link/Text.h"
#include "link/Trace.h"

namespace tavrin {

namespace {
// Polling cycles a meter gets to answer before its reply is given up (about 10 s at the
// control panel's 100 ms cycle).
constexpr uint16_t kReplyWaitCycles = 100;
// A frame fits an entry with its terminator only up to this length.
constexpr size_t kMaxFrameLength = kQueueEntryText - 1;

uint16_t NextPosition(uint16_t position)
{
    return static_cast<uint16_t>((position + 1) % kQueueEntries);
}

bool QueueFull(const CFTDIDevice& record)
{
    return NextPosition(record.QueueWritePos) == record.QueueReadPos;
}

// Stores a frame that fits; a longer one is refused whole, never cut.
int Enqueue(CFTDIDevice* record, std::string_view frame, uint16_t code)
{
    if (record == nullptr || frame.size() > kMaxFrameLength || QueueFull(*record)) {
        return 0;
    }
    QueuedFrame& entry = record->CommandQueue[record->QueueWritePos];
    entry.Code = code;
    CopyText(entry.Text, frame);
    record->QueueWritePos = NextPosition(record->QueueWritePos);
    return 1;
}
}  // namespace

int CTavrinComm::QueueCommand(uint16_t index, std::string_view text, uint16_t code)
{
    if (!IsActive(index)) {
        return 0;
    }
    const Frame frame = MakeFrame(text);
    if (frame.length == 0) {
        return 0;
    }
    return EnqueueText(index, frame.View(), code);
}

int CTavrinComm::EnqueueText(uint16_t index, std::string_view frame, uint16_t code)
{
    return Enqueue(Record(index), frame.substr(0, frame.find('\0')), code);
}

int CTavrinComm::EnqueueFrame(uint16_t index, const uint8_t* bytes, size_t length, uint16_t code)
{
    return Enqueue(Record(index), {reinterpret_cast<const char*>(bytes), length}, code);
}

int CTavrinComm::SendNextQueued(uint16_t index)
{
    CFTDIDevice* record = Record(index);
    if (record == nullptr) {
        return 1;
    }
    if (record->ReplyWaitCountdown != 0) {
        --record->ReplyWaitCountdown;
    } else {
        if (record->PendingCode != response::None && Trace != nullptr) {
            trace::ReplyMissing(
                *Trace, index, *record, record->PendingCode,
                "given up after " + std::to_string(kReplyWaitCycles) + " polling cycles");
        }
        record->PendingCode = response::None;  // the awaited reply, if any, is given up
        record->ReplyWaitCountdown = kReplyWaitCycles;
    }
    if (record->PendingCode != response::None || record->QueueReadPos == record->QueueWritePos) {
        return 1;
    }
    const QueuedFrame& entry = record->CommandQueue[record->QueueReadPos];
    const size_t length = ::strnlen(entry.Text, sizeof entry.Text);
    if (WriteBytes(index, reinterpret_cast<const uint8_t*>(entry.Text), length) != 0) {
        record->PendingCode = entry.Code;
    }
    // A frame whose write failed is dropped, so one broken write cannot block the queue.
    record->QueueReadPos = NextPosition(record->QueueReadPos);
    record->ReplyWaitCountdown = kReplyWaitCycles;
    return 1;
}

}  // namespace tavrin
