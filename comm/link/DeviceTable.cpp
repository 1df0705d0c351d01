// The table of meters: adapter scan, activation and pruning, and unload.
#include <algorithm>
#include <new>
#include <utility>

#include "link/CTavrinComm.h"
#include "link/Text.h"
#include "link/Trace.h"

namespace tavrin {

namespace {
// The scan lets each adapter settle before it asks for its serial number.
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

bool CTavrinComm::HasRecordFor(std::string_view serialNumber) const
{
    for (const CFTDIDevice* record : Devices) {
        if (record != nullptr && serialNumber == record->SerialNumber) {
            return true;
        }
    }
    return false;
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
        // Removal pass: a record whose adapter no longer answers is marked for pruning.
        DWORD stillPresent = 0;
        for (CFTDIDevice* record : Devices) {
            if (record == nullptr) {
                continue;
            }
            DWORD rx = 0;
            DWORD tx = 0;
            DWORD event = 0;
            if (Driver.FT_GetStatus(record->Handle, &rx, &tx, &event) != FT_OK ||
                event == FT_EVENT_REMOVED) {
                record->Present = 0;
                record->LinkOpen = 0;
            } else {
                ++stillPresent;
            }
        }
        // A status query can fail for an adapter that is still attached. Counting only the
        // records that stay lets the next cycle's growth pass take such a meter in again;
        // with the listing's count it would be lost until the count next changed.
        AdapterCount = static_cast<uint16_t>(std::min(count, stillPresent));
    } else {
        if (count >= kMaxAdapters) {
            return 0;
        }
        // Growth pass. The driver lists adapters in no fixed order, so every index is asked
        // for its serial number and each one not yet in the table gets the first free slot
        // at or after its index. The count is taken in only when every adapter below it was
        // listed: one serial query that failed would otherwise leave that adapter out until the
        // count next changed.
        bool listedAll = true;
        for (DWORD k = 0; k < 2 * count; ++k) {
            Sleep(kListingPauseMs);
            char serial[64] = {};
            if (Driver.FT_ListDevices(reinterpret_cast<void*>(static_cast<uintptr_t>(k)), serial,
                                      FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER) != FT_OK) {
                listedAll = listedAll && k >= count;
                continue;
            }
            serial[sizeof serial - 1] = '\0';
            if (!HasRecordFor(serial)) {
                for (DWORD j = k; j < kSlotCount; ++j) {
                    if (Devices[j] != nullptr) {
                        continue;
                    }
                    auto* record = new (std::nothrow) CFTDIDevice();
                    if (record == nullptr) {
                        break;
                    }
                    Devices[j] = record;
                    CopyText(record->SerialNumber, serial);
                    if (Trace != nullptr) {
                        trace::AdapterTakenIn(*Trace, static_cast<uint16_t>(j), *record);
                    }
                    OpenDevice(static_cast<uint16_t>(j));
                    break;
                }
            }
        }
        if (listedAll) {
            AdapterCount = static_cast<uint16_t>(count);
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
