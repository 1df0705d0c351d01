// The table of meters: adapter scan, activation and pruning, and unload.
#include <algorithm>
#include <new>
#include <utility>

#include "link/CTavrinComm.h"
#include "link/Text.h"
#include "link/Trace.h"

namespace tavrin {

namespace {
// The scan lets each adapter settle before it asks for its serial number, unless the fast
// timing leaves that out for a driver that needs no settling (Timing.h).
constexpr uint32_t kListingPauseMs = 250;
// Growth passes that may fail to take in a new count before the count is taken anyway.
constexpr uint16_t kMaxListRetries = 10;
// A listing this large is not a set of meters; the table keeps its old view.
constexpr DWORD kMaxAdapters = 254;
constexpr int kCountedSlots = 254;  // slot 254 is never counted as connected
}  // namespace

CFTDIComm::CFTDIComm(FtDriver& driver, SleepFunction sleep)
    : Driver(driver), Sleep(std::move(sleep))
{}

CFTDIComm::~CFTDIComm()
{
    // Every record goes, wherever it stands; a link is closed when a handle is held.
    for (CFTDIDevice*& record : Devices) {
        if (record == nullptr) {
            continue;
        }
        if (record->Handle != nullptr) {
            Driver.FT_Close(record->Handle);
        }
        delete record;
        record = nullptr;
    }
}

CTavrinComm::CTavrinComm(FtDriver& driver, SleepFunction sleep)
    : CFTDIComm(driver, std::move(sleep))
{}

CFTDIDevice* CTavrinComm::Record(uint32_t index) const
{
    return index < kSlotCount ? Devices[index] : nullptr;
}

bool CTavrinComm::IsActive(uint32_t index) const
{
    return index < kSlotCount && Active[index] == 1 && Devices[index] != nullptr;
}

int CTavrinComm::SlotHolding(std::string_view serialNumber) const
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (Devices[slot] != nullptr && serialNumber == Devices[slot]->SerialNumber) {
            return slot;
        }
    }
    return -1;
}

bool CTavrinComm::AdapterGone(const CFTDIDevice& record)
{
    DWORD rx = 0;
    DWORD tx = 0;
    DWORD event = 0;
    return Driver.FT_GetStatus(record.Handle, &rx, &tx, &event) != FT_OK ||
           event == FT_EVENT_REMOVED;
}

uint16_t CTavrinComm::MarkGoneRecords()
{
    uint16_t stillPresent = 0;
    for (CFTDIDevice* record : Devices) {
        if (record == nullptr) {
            continue;
        }
        if (AdapterGone(*record)) {
            record->Present = 0;
            record->LinkOpen = 0;
        } else {
            ++stillPresent;
        }
    }
    return stillPresent;
}

void CTavrinComm::TakeInAdapter(const char* serialNumber, DWORD listingIndex)
{
    for (DWORD j = listingIndex; j < kSlotCount; ++j) {
        if (Devices[j] != nullptr) {
            continue;
        }
        auto* record = new (std::nothrow) CFTDIDevice();
        if (record == nullptr) {
            return;
        }
        Devices[j] = record;
        CopyText(record->SerialNumber, serialNumber);
        if (Trace != nullptr) {
            trace::AdapterTakenIn(*Trace, static_cast<uint16_t>(j), *record);
        }
        OpenDevice(static_cast<uint16_t>(j));
        return;
    }
}

bool CTavrinComm::ListAdapters(DWORD count)
{
    bool listedAll = true;
    for (DWORD k = 0; k < 2 * count; ++k) {
        if (PausesBeforeListing()) {
            Sleep(kListingPauseMs);
        }
        char serial[64] = {};
        if (Driver.FT_ListDevices(reinterpret_cast<void*>(static_cast<uintptr_t>(k)), serial,
                                  FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER) != FT_OK) {
            listedAll = listedAll && k >= count;
            continue;
        }
        serial[sizeof serial - 1] = '\0';
        const int slot = SlotHolding(serial);
        if (slot < 0) {
            TakeInAdapter(serial, k);
        } else if (AdapterGone(*Devices[slot])) {
            // Listed, yet its record's link answers no more: the adapter was pulled and
            // plugged in again, perhaps on another port. Opening it by its serial number
            // reaches it wherever it is now, and the meter keeps its slot.
            ReopenDevice(static_cast<uint16_t>(slot));
        }
        // A record whose link still answers is left alone: one record per adapter.
    }
    return listedAll;
}

int CTavrinComm::ScanAdapters()
{
    DWORD count = 0;
    if (Driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK) {
        return 0;
    }
    if (count == AdapterCount) {
        ListRetries = 0;
        return 0;
    }

    if (count < AdapterCount) {
        // Removal pass. A status query can fail for an adapter that is still attached.
        // Counting only the records that stay lets the next cycle's growth pass take such a
        // meter in again; with the listing's count it would be lost until the count next
        // changed.
        AdapterCount = static_cast<uint16_t>(std::min<DWORD>(count, MarkGoneRecords()));
    } else {
        if (count >= kMaxAdapters) {
            return 0;
        }
        // Growth pass. The driver lists adapters in no fixed order, so every index is asked
        // for its serial number.
        if (ListAdapters(count)) {
            AdapterCount = static_cast<uint16_t>(count);
        } else {
            // An index below the count could not be listed: either a serial query failed for
            // an adapter that is there, or an adapter was pulled while the pass was listing,
            // so that the listing shrank under it. Taking the count in would hide either one
            // until the count next changed. The records are checked as a removal pass checks
            // them, which marks a pulled adapter's record for pruning in this cycle, and only
            // the records that stay are counted, so the next cycle grows into any adapter
            // that this pass missed.
            AdapterCount = static_cast<uint16_t>(std::min<DWORD>(count, MarkGoneRecords()));
        }
        if (++ListRetries > kMaxListRetries) {
            AdapterCount = static_cast<uint16_t>(count);
        }
    }

    ConnectedCount = 0;
    for (int i = 0; i < kCountedSlots; ++i) {
        if (Devices[i] != nullptr && Devices[i]->LinkOpen != 0) {
            ++ConnectedCount;
        }
    }
    return 1;
}

void CTavrinComm::RefreshDevices()
{
    if (ScanAdapters() == 0) {
        return;
    }
    for (int i = 0; i < kSlotCount; ++i) {
        if (Devices[i] != nullptr && Active[i] == 0) {
            Active[i] = 1;
        }
    }
    for (int i = 0; i < kSlotCount; ++i) {
        CFTDIDevice* record = Devices[i];
        if (Active[i] == 0 || record == nullptr || record->Present != 0) {
            continue;
        }
        if (Trace != nullptr) {
            trace::AdapterPruned(*Trace, static_cast<uint16_t>(i), *record);
        }
        if (record->Handle != nullptr) {
            Driver.FT_Close(record->Handle);
        }
        delete record;
        Devices[i] = nullptr;
        Active[i] = 0;
    }
}

}  // namespace tavrin
