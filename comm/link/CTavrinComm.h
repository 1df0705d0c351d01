// The table of meters and the operations on their links.
//
// CFTDIComm owns the table of 255 slots and unloads it; CTavrinComm adds the per-slot active
// flags, the adapter scan, the serial link with its guards, the command queue, the polling
// cycle, the synchronous exchange and the reply reception. Everything runs on the caller's
// thread: the library starts no thread, and its exports take turns (comm/api/) so that only
// one call at a time reaches this object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "link/CFTDIDevice.h"
#include "link/FtDriver.h"
#include "link/ResponseCode.h"
#include "link/Timing.h"
#include "link/TraceSink.h"

namespace tavrin {

class CTavrinCommApp;

inline constexpr int kSlotCount = 255;

// The slot that a 32-bit meter index selects: its low 16 bits.
inline uint16_t MeterSlot(uint32_t index)
{
    return static_cast<uint16_t>(index & 0xFFFF);
}

// Millisecond pause of the scan, the break pulse and the synchronous exchange; replaced in
// tests so that pauses are counted rather than waited. SleepMilliseconds, the system's own
// pause, comes from platform/time/.
using SleepFunction = std::function<void(uint32_t milliseconds)>;
void SleepMilliseconds(uint32_t milliseconds);

class CFTDIComm {
public:
    CFTDIComm(FtDriver& driver, SleepFunction sleep);
    virtual ~CFTDIComm();  // unload: closes and deletes every record
    CFTDIComm(const CFTDIComm&) = delete;
    CFTDIComm& operator=(const CFTDIComm&) = delete;

    uint16_t AdapterCount = 0;              // adapters the last listing reported and took in
    CFTDIDevice* Devices[kSlotCount] = {};  // record of each slot; null for a free slot

protected:
    FtDriver& Driver;
    SleepFunction Sleep;
};

class CTavrinComm : public CFTDIComm {
public:
    CTavrinComm(FtDriver& driver, SleepFunction sleep);
    ~CTavrinComm() override = default;

    uint16_t ConnectedCount = 0;                 // slots 0 to 253 whose link is open
    uint16_t ListRetries = 0;                    // growth passes since the count was last unchanged
    int32_t ProgramMode = 0;                     // non-zero: service adapter IDs accepted at open
    int32_t Active[kSlotCount] = {};             // 1 = commands may be sent, replies are polled
    CTavrinCommApp* SettingsOwner = nullptr;     // gives the names their settings store
    TraceSink* Trace = nullptr;                  // where the trace goes; null: no trace
    TimingMode Timing = TimingMode::Documented;  // how long exchanges and scans wait

    // The record of a slot, or null for an index of 255 or more or a free slot. Every export
    // goes through this, so no call reaches outside the table or through a missing record.
    CFTDIDevice* Record(uint32_t index) const;
    // Active flag exactly 1 (the meter may be sent commands); false outside the table.
    bool IsActive(uint32_t index) const;

    FtDriver& AdapterDriver() { return Driver; }

    // ---- Device table and adapter scan ----
    int ScanAdapters();
    void RefreshDevices();

    // ---- Serial link ----
    int OpenDevice(uint16_t index);
    // Closes a link whose adapter has gone and opens the adapter again by its serial number,
    // wherever it is attached now; the reply awaited on the old link is given up.
    int ReopenDevice(uint16_t index);
    int RecoverDevice(uint16_t index);
    int CheckRxQueue(uint16_t index);
    int WriteText(uint16_t index, std::string_view text);
    int WriteBytes(uint16_t index, const uint8_t* bytes, size_t length);
    // LinkStatus bits of a meter, set or cleared; the trace shows each change.
    void SetLinkStatus(uint16_t index, uint16_t bits) { ChangeLinkStatus(index, bits, 0); }
    void ClearLinkStatus(uint16_t index, uint16_t bits) { ChangeLinkStatus(index, 0, bits); }
    void PauseMilliseconds(uint32_t milliseconds) { Sleep(milliseconds); }

    // ---- Command framing and queue ----
    int QueueCommand(uint16_t index, std::string_view text, uint16_t code);
    int EnqueueText(uint16_t index, std::string_view frame, uint16_t code);
    int EnqueueFrame(uint16_t index, const uint8_t* bytes, size_t length, uint16_t code);
    int SendNextQueued(uint16_t index);

    // ---- Polling cycle and synchronous exchange ----
    int UpdateData();
    int DataReady(uint16_t index);
    void QueueStatusPoll(uint16_t index);
    int SendAndWait(uint16_t index, std::string_view frame, uint16_t code);

    // ---- Reply reception ----
    // What one read of a reply came to: the link failed, no byte came within the read
    // time-out, part of a line, a line refused (too long, wrong check digits) or a line
    // dispatched by the awaited code.
    enum class ReplyRead { Failed, Nothing, Incomplete, Refused, Dispatched };
    ReplyRead ReadReply(uint16_t index);
    // 1 when the read completed a valid line and dispatched it.
    int ReceiveReply(uint16_t index) { return ReadReply(index) == ReplyRead::Dispatched ? 1 : 0; }
    int ValidateReply(uint16_t index);

private:
    // ---- Synchronous exchange steps ----
    // One poll of the exchange: the recovery guard and a status query. True when bytes wait;
    // their count is then in RxBytesWaiting.
    bool PollForReply(uint16_t index);
    // The documented wait: a fixed pause, polls for the first bytes and one read.
    ReplyRead AwaitReplyAfterPause(uint16_t index);
    // The fast wait: reads the reply as its bytes come and ends with its line.
    ReplyRead AwaitReplyOnTheLine(uint16_t index);
    // The scan pauses before each listing index unless the fast timing leaves that pause out.
    bool PausesBeforeListing() const
    {
        return Timing == TimingMode::Documented || Driver.NeedsListingPauses();
    }

    bool OpenGuard(uint16_t index);
    bool RecoveryGuard(uint16_t index);
    bool AcceptsAdapter(const CFTDIDevice& record) const;
    // ---- Adapter scan steps ----
    // Slot of the record for an adapter, or -1.
    int SlotHolding(std::string_view serialNumber) const;
    // The record's status query fails, or reports its adapter removed.
    bool AdapterGone(const CFTDIDevice& record);
    // Marks every record whose adapter is gone for pruning; returns how many stay.
    uint16_t MarkGoneRecords();
    // A record for a newly listed adapter in the first free slot at or after its index.
    void TakeInAdapter(const char* serialNumber, DWORD listingIndex);
    // Lists indexes 0 to 2 * count - 1; true when every index below the count was listed.
    bool ListAdapters(DWORD count);
    void CloseStaleHandle(CFTDIDevice& record);
    // The driver set-up of a meter's line, shared by the open and the recovery: open, EEPROM
    // read, adapter check, line settings, purge and (on an open) time-outs. True when every
    // step succeeded.
    enum class LineSetUp { Open, Recovery };
    bool SetUpLine(uint16_t index, CFTDIDevice& record, LineSetUp kind);
    void ChangeLinkStatus(uint16_t index, uint16_t set, uint16_t cleared);
};

}  // namespace tavrin
