// The polling cycle and the synchronous exchange: the two paths that drive all meter
// traffic, both on the host's thread.
#include <chrono>

#include "link/CTavrinComm.h"
#include "link/Framing.h"
#include "link/Trace.h"

namespace tavrin {

namespace {
// "Sta?" goes out every 10th polled cycle within a countdown of 250.
constexpr uint16_t kStatusPollPeriod = 250;
constexpr uint16_t kStatusPollEvery = 10;
// A synchronous command gets this long before its reply is looked for...
constexpr uint32_t kReplySettleMs = 100;
// ...and this many status queries for its first bytes.
constexpr int kReplyPolls = 249;
// The fast timing reads the reply as it comes for no longer than the documented exchange may
// wait: its pause and the read time-out of its one read. (A meter that keeps sending without
// ever ending its line must not hold the caller for good.)
constexpr std::chrono::milliseconds kLongestReplyWait{kReplySettleMs + kReadTimeoutMs};
}  // namespace

int CTavrinComm::UpdateData()
{
    for (uint16_t i = 0; i < kSlotCount; ++i) {
        CFTDIDevice* record = Devices[i];
        if (Active[i] == 0 || record == nullptr || record->LinkOpen == 0) {
            continue;
        }
        if (Active[i] == 1 && CheckRxQueue(i) == 1) {
            ReceiveReply(i);
        }
        SendNextQueued(i);
        if (record->StatusPollCountdown == 0) {
            record->StatusPollCountdown = kStatusPollPeriod;
        } else if (record->StatusPollCountdown % kStatusPollEvery == 0) {
            QueueStatusPoll(i);
        }
        --record->StatusPollCountdown;
    }
    RefreshDevices();
    return 1;
}

int CTavrinComm::DataReady(uint16_t index)
{
    return IsActive(index) ? CheckRxQueue(index) : 0;
}

void CTavrinComm::QueueStatusPoll(uint16_t index)
{
    if (!IsActive(index)) {
        return;
    }
    const Frame frame = MakeFrame(CommandStem(response::Status));
    EnqueueFrame(index, frame.Data(), frame.length, response::Status);  // a full queue drops it
}

bool CTavrinComm::PollForReply(uint16_t index)
{
    if (!RecoveryGuard(index)) {
        return false;
    }
    CFTDIDevice& record = *Record(index);
    DWORD rx = 0;
    DWORD tx = 0;
    DWORD event = 0;
    if (Driver.FT_GetStatus(record.Handle, &rx, &tx, &event) != FT_OK || rx == 0) {
        return false;
    }
    record.RxBytesWaiting = rx;
    return true;
}

CTavrinComm::ReplyRead CTavrinComm::AwaitReplyAfterPause(uint16_t index)
{
    Sleep(kReplySettleMs);
    for (int poll = 0; poll < kReplyPolls && !PollForReply(index); ++poll) {
    }
    // When the polls found nothing, the read asks for the count that the last status query
    // with bytes reported, and waits for them up to the read time-out.
    return ReadReply(index);
}

CTavrinComm::ReplyRead CTavrinComm::AwaitReplyOnTheLine(uint16_t index)
{
    CFTDIDevice& record = *Record(index);
    const auto deadline = std::chrono::steady_clock::now() + kLongestReplyWait;
    for (;;) {
        if (!PollForReply(index)) {
            // Nothing there yet: the read waits for the next byte, up to the read time-out,
            // and returns the moment it comes.
            record.RxBytesWaiting = 1;
        }
        const ReplyRead read = ReadReply(index);
        if (read != ReplyRead::Incomplete || std::chrono::steady_clock::now() >= deadline) {
            return read;
        }
    }
}

int CTavrinComm::SendAndWait(uint16_t index, std::string_view frame, uint16_t code)
{
    CFTDIDevice* record = Record(index);
    // One command in flight per meter: a queued command still awaiting its reply wins.
    if (record == nullptr || record->PendingCode != response::None) {
        return 0;
    }
    record->PendingCode = code;
    record->ReplyOk = 0;
    // However the exchange ends, a driver that threw included, the meter awaits no reply
    // afterwards, so its next command can go out. (The exchange never deletes a record.)
    struct AwaitsNothingAfter {
        CFTDIDevice& record;
        ~AwaitsNothingAfter() { record.PendingCode = response::None; }
    } awaitsNothingAfter{*record};
    WriteText(index, frame);
    const ReplyRead read =
        Timing == TimingMode::Fast ? AwaitReplyOnTheLine(index) : AwaitReplyAfterPause(index);
    if (read != ReplyRead::Dispatched && Trace != nullptr &&
        record->PendingCode != response::None) {
        trace::ReplyMissing(*Trace, index, *record, code, "no complete line within the exchange");
    }
    return record->ReplyOk != 0 ? 1 : 0;
}

}  // namespace tavrin
