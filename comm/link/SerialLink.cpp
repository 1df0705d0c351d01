// The serial link to one meter: open, identify and configure its adapter, recover a link
// whose open failed, and the guarded writes and status queries of the command traffic.
#include <algorithm>

#include "link/AdapterIds.h"
#include "link/CTavrinComm.h"
#include "link/Timing.h"
#include "link/Trace.h"

namespace tavrin {

namespace {
// The meter's line: 19200 baud, 8 data bits, 1 stop bit, no parity, no flow control.
constexpr DWORD kBaudRate = 19200;
constexpr DWORD kWriteTimeoutMs = 250;
constexpr size_t kMaxWrite = 254;
// What the adapter's chip is set to so that it hands replies on at once.
constexpr uint8_t kReplyEnd = '\r';
constexpr uint8_t kLatencyTimerMs = 2;

bool IsMeterAdapter(const FT_PROGRAM_DATA& data)
{
    return adapter_ids::IsMeterAdapter(data.VendorId, data.ProductId);
}
}  // namespace

bool CTavrinComm::AcceptsAdapter(const CFTDIDevice& record) const
{
    const FT_PROGRAM_DATA& data = record.ProgramData;
    if (ProgramMode == 0) {
        return IsMeterAdapter(data);
    }
    return adapter_ids::IsProgramModeAdapter(data.VendorId, data.ProductId);
}

void CTavrinComm::CloseStaleHandle(CFTDIDevice& record)
{
    // A failed set-up keeps the driver handle; the adapter only opens again once it is closed.
    if (record.Handle != nullptr) {
        Driver.FT_Close(record.Handle);
        record.Handle = nullptr;
    }
}

bool CTavrinComm::SetUpLine(uint16_t index, CFTDIDevice& record, LineSetUp kind)
{
    using namespace link_status;
    const bool recovery = kind == LineSetUp::Recovery;
    // One step's outcome in LinkStatus: an open marks the step that failed; a recovery clears
    // the mark of a step that succeeds again. False ends the set-up.
    const auto step = [&](bool succeeded, uint16_t bit, bool recoveryClears = true) {
        if (!succeeded && !recovery) {
            SetLinkStatus(index, bit);
        } else if (succeeded && recovery && recoveryClears) {
            ClearLinkStatus(index, bit);
        }
        return succeeded;
    };
    CloseStaleHandle(record);
    FT_HANDLE handle = nullptr;
    const bool opened =
        Driver.FT_OpenEx(record.SerialNumber, FT_OPEN_BY_SERIAL_NUMBER, &handle) == FT_OK;
    if (opened) {
        record.Handle = handle;
    }
    if (!step(opened, kOpenFailed)) {
        return false;
    }
    // A failed EEPROM read stays marked until an open succeeds.
    if (!step(Driver.FT_EE_Read(handle, &record.ProgramData) == FT_OK, kEepromFailed, false)) {
        return false;
    }
    // Recovery brings back meters only, whatever the program mode.
    const bool accepted = recovery ? IsMeterAdapter(record.ProgramData) : AcceptsAdapter(record);
    if (!step(accepted, kAdapterRejected)) {
        if (!recovery) {
            // Not a meter: closed at once, and the table refresh of this cycle drops the record.
            record.Present = 0;
            CloseStaleHandle(record);
        }
        return false;
    }
    const bool lineSet =
        step(Driver.FT_SetBaudRate(handle, kBaudRate) == FT_OK, kBaudRateFailed) &&
        step(Driver.FT_SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE) ==
                 FT_OK,
             kDataCharacteristicsFailed) &&
        step(Driver.FT_SetFlowControl(handle, FT_FLOW_NONE, 0, 0) == FT_OK, kFlowControlFailed);
    if (!lineSet) {
        return false;
    }
    // The adapter's chip holds what the meter sends until its latency timer runs out (16 ms
    // from power-on), so every reply would wait that long. With the carriage return that ends
    // every reply line as its event character, a reply leaves the chip as soon as it is whole;
    // the short timer hurries anything else. Only speed rides on these: a driver without them
    // (FT_NOT_SUPPORTED) or an adapter that refuses them still carries the meter's traffic, so
    // their failure ends nothing (the trace shows it).
    Driver.FT_SetChars(handle, kReplyEnd, 1, 0, 0);
    Driver.FT_SetLatencyTimer(handle, kLatencyTimerMs);
    return step(Driver.FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX) == FT_OK, kPurgeFailed) &&
           (recovery ||
            step(Driver.FT_SetTimeouts(handle, kReadTimeoutMs, kWriteTimeoutMs) == FT_OK,
                 kTimeoutsFailed));
}

int CTavrinComm::OpenDevice(uint16_t index)
{
    CFTDIDevice* record = Record(index);
    if (record == nullptr || !SetUpLine(index, *record, LineSetUp::Open)) {
        return 0;
    }
    // Every step has just succeeded, so an earlier failure of one of them no longer stands;
    // left set, it would make the recovery guard refuse all traffic on this open link.
    ClearLinkStatus(index, link_status::kNeedsRecovery);
    record->LinkOpen = 1;
    return 1;
}

int CTavrinComm::ReopenDevice(uint16_t index)
{
    CFTDIDevice* record = Record(index);
    if (record == nullptr) {
        return 0;
    }
    CloseStaleHandle(*record);
    record->LinkOpen = 0;
    // The open purges the new line, so the reply awaited on the old one can never arrive;
    // waiting out its time-out would keep the meter's queue blocked for nothing.
    record->PendingCode = response::None;
    record->LineIndex = 0;
    record->LineOverflow = 0;
    return OpenDevice(index);
}

int CTavrinComm::RecoverDevice(uint16_t index)
{
    CFTDIDevice* record = Record(index);
    if (record == nullptr || (record->LinkStatus & link_status::kOpenFailed) == 0) {
        return 0;
    }
    return SetUpLine(index, *record, LineSetUp::Recovery) ? 1 : 0;
}

bool CTavrinComm::OpenGuard(uint16_t index)
{
    CFTDIDevice* record = Record(index);
    return record != nullptr && (record->LinkOpen != 0 || OpenDevice(index) != 0);
}

bool CTavrinComm::RecoveryGuard(uint16_t index)
{
    CFTDIDevice* record = Record(index);
    return record != nullptr &&
           ((record->LinkStatus & link_status::kNeedsRecovery) == 0 || RecoverDevice(index) != 0);
}

int CTavrinComm::CheckRxQueue(uint16_t index)
{
    if (!RecoveryGuard(index)) {
        return 0;
    }
    CFTDIDevice* record = Record(index);
    DWORD rx = 0;
    DWORD tx = 0;
    DWORD event = 0;
    if (Driver.FT_GetStatus(record->Handle, &rx, &tx, &event) != FT_OK || rx == 0) {
        return 0;
    }
    record->RxBytesWaiting = rx;
    return 1;
}

int CTavrinComm::WriteText(uint16_t index, std::string_view text)
{
    if (!OpenGuard(index) || !RecoveryGuard(index)) {
        return 0;
    }
    if (text.size() > kMaxWrite) {
        return 0;
    }
    return WriteBytes(index, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

int CTavrinComm::WriteBytes(uint16_t index, const uint8_t* bytes, size_t length)
{
    if (!OpenGuard(index) || length > kMaxWrite) {
        return 0;
    }
    CFTDIDevice* record = Record(index);
    DWORD written = 0;
    if (Driver.FT_Write(record->Handle, bytes, static_cast<DWORD>(length), &written) != FT_OK) {
        SetLinkStatus(index, link_status::kWriteFailed);
        return 0;
    }
    if (Trace != nullptr) {
        trace::FrameWritten(
            *Trace, index, *record,
            {reinterpret_cast<const char*>(bytes), std::min<size_t>(written, length)});
    }
    return written == length ? 1 : 0;
}

void CTavrinComm::ChangeLinkStatus(uint16_t index, uint16_t set, uint16_t cleared)
{
    CFTDIDevice* record = Record(index);
    if (record == nullptr) {
        return;
    }
    const uint16_t before = record->LinkStatus;
    record->LinkStatus = static_cast<uint16_t>((before | set) & ~cleared);
    if (Trace != nullptr && record->LinkStatus != before) {
        trace::LinkStatusChanged(*Trace, index, *record, before, record->LinkStatus);
    }
}

}  // namespace tavrin
