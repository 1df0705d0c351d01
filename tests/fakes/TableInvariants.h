// What must hold of the table of meters after any sequence of cycles, replies and faults.
//
// Shared by the soak test and the fuzz targets, which is why it reports a text rather than
// using GoogleTest assertions: an empty text means every invariant holds.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "fakes/FakeFtDriver.h"
#include "link/CTavrinComm.h"
#include "replies/ReplyTable.h"

namespace tavrin::testing {

// Slot of the record for an adapter, or -1.
inline int SlotOf(const CTavrinComm& comm, std::string_view serial)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (comm.Devices[slot] != nullptr && serial == comm.Devices[slot]->SerialNumber) {
            return slot;
        }
    }
    return -1;
}

// The per-record bounds: queue positions, line assembly and the awaited code. The soak asks
// after every cycle, so nothing is formatted unless a bound is broken.
inline std::string BrokenRecordInvariant(const CFTDIDevice& record)
{
    if (record.QueueWritePos >= kQueueEntries || record.QueueReadPos >= kQueueEntries) {
        return "queue positions " + std::to_string(record.QueueWritePos) + "/" +
               std::to_string(record.QueueReadPos);
    }
    if (record.LineIndex >= kLineBufferSize) {
        return "LineIndex " + std::to_string(record.LineIndex);
    }
    if (record.PendingCode > kHighestResponseCode) {
        return "PendingCode " + std::to_string(record.PendingCode);
    }
    return {};
}

// The table: an active flag only with a record, each record in one slot only, one record per
// adapter, every record within its bounds. With a driver given, the driver's open handles are
// exactly the handles the records hold, each on its own record's adapter: no handle leaks
// and none is lost.
inline std::string BrokenTableInvariant(const CTavrinComm& comm, FakeFtDriver* driver = nullptr)
{
    std::set<const CFTDIDevice*> records;
    std::set<std::string_view> serials;
    size_t handlesHeld = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const CFTDIDevice* record = comm.Devices[slot];
        auto where = [slot] { return "slot " + std::to_string(slot) + ": "; };
        if (record == nullptr) {
            if (comm.Active[slot] != 0) {
                return where() + "active flag without a record";
            }
            continue;
        }
        if (!records.insert(record).second) {
            return where() + "record also held by another slot";
        }
        if (!serials.insert(record->SerialNumber).second) {
            return where() + "second record for adapter " + record->SerialNumber;
        }
        if (std::string broken = BrokenRecordInvariant(*record); !broken.empty()) {
            return where() + broken;
        }
        if (driver == nullptr || record->Handle == nullptr) {
            continue;
        }
        ++handlesHeld;
        const FakeAdapter* adapter = driver->AdapterOf(record->Handle);
        if (adapter == nullptr) {
            return where() + "holds a handle the driver does not know";
        }
        if (adapter->serial != record->SerialNumber) {
            return where() + "holds a handle of adapter " + adapter->serial;
        }
    }
    if (driver != nullptr && driver->OpenHandleCount() != handlesHeld) {
        return "driver has " + std::to_string(driver->OpenHandleCount()) +
               " open handles, records hold " + std::to_string(handlesHeld);
    }
    return {};
}

}  // namespace tavrin::testing
