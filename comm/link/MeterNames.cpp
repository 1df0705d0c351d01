#include "link/MeterNames.h"

#include <cstring>

#include "link/CTavrinCommApp.h"
#include "link/Text.h"

namespace tavrin::names {

namespace {
// Hands text to the caller only when it fits with its terminator; a size of 0 never fits.
int32_t CopyOut(std::string_view text, char* buffer, uint16_t size)
{
    if (buffer == nullptr || text.size() >= size) {
        return 0;
    }
    CopyText(buffer, size, text);
    return 1;
}

// The driver writes the adapter's strings through the block's pointers (and reads them when
// programming), so a block without them cannot go to the driver.
bool CanReachDriver(const CFTDIDevice* record, const FT_PROGRAM_DATA* block)
{
    return record != nullptr && record->Handle != nullptr && block != nullptr &&
           program_data::AimsAtBuffers(*block);
}
}  // namespace

std::string LookUpDeviceName(CTavrinComm& comm, uint16_t index)
{
    CFTDIDevice& record = *comm.Record(index);
    if (comm.SettingsOwner == nullptr) {
        return std::string(FieldText(record.SerialNumber));
    }
    if (comm.AdapterCount == 0) {
        return kNoDevices;
    }
    if (record.DeviceName[0] == '\0') {
        const auto stored =
            comm.SettingsOwner->Settings().ReadString(FieldText(record.SerialNumber), kNameValue);
        if (!stored || stored->empty()) {
            CopyText(record.DeviceName, FieldText(record.SerialNumber));
        } else {
            CopyText(record.DeviceName, std::string_view(*stored).substr(0, kMaxNameLength));
        }
    }
    return std::string(FieldText(record.DeviceName));
}

void StoreDeviceName(CTavrinComm& comm, uint16_t index, std::string_view name)
{
    CFTDIDevice& record = *comm.Record(index);
    if (comm.SettingsOwner == nullptr || comm.AdapterCount == 0 || record.SerialNumber[0] == '\0') {
        return;
    }
    // A store that cannot be written keeps what it had; the next look-up shows that.
    comm.SettingsOwner->Settings().WriteString(FieldText(record.SerialNumber), kNameValue, name);
    record.DeviceName[0] = '\0';
}

int32_t GetDeviceName(CTavrinComm& comm, uint16_t index, char* buffer, uint16_t size)
{
    if (index >= kSlotCount) {
        return 0;
    }
    if (!comm.IsActive(index)) {
        return CopyOut(kNoDeviceFound, buffer, size);
    }
    return CopyOut(LookUpDeviceName(comm, index), buffer, size);
}

int32_t GetDeviceDescription(CTavrinComm& comm, uint16_t index, char* buffer, uint16_t size)
{
    if (index >= kSlotCount) {
        return 0;
    }
    if (!comm.IsActive(index)) {
        return CopyOut(kNoDeviceFound, buffer, size);
    }
    if (comm.AdapterCount == 0) {
        return CopyOut(kNoDevices, buffer, size);
    }
    return CopyOut(FieldText(comm.Record(index)->Description), buffer, size);
}

int32_t SetDeviceName(CTavrinComm& comm, uint16_t index, const char* name, uint16_t count)
{
    if (count > kMaxNameLength || (name == nullptr && count > 0)) {
        return 0;
    }
    // The name is the given bytes up to a terminator, as a C string of them would read.
    const std::string_view bytes =
        name == nullptr ? std::string_view() : std::string_view(name, ::strnlen(name, count));
    if (!comm.IsActive(index)) {
        return 0;
    }
    StoreDeviceName(comm, index, bytes);
    return 1;
}

int32_t ReadEEProm(CTavrinComm& comm, uint16_t index, FT_PROGRAM_DATA* block)
{
    CFTDIDevice* record = comm.Record(index);
    if (!CanReachDriver(record, block)) {
        return 0;
    }
    if (comm.AdapterDriver().FT_EE_Read(record->Handle, block) != FT_OK) {
        comm.SetLinkStatus(index, link_status::kEepromFailed);
        return 0;
    }
    return 1;
}

int32_t UpdateEEProm(CTavrinComm& comm, uint16_t index, FT_PROGRAM_DATA* block)
{
    CFTDIDevice* record = comm.Record(index);
    if (!CanReachDriver(record, block)) {
        return 0;
    }
    // The record keeps the contents read at open; a later open reads the new ones.
    if (comm.AdapterDriver().FT_EE_Program(record->Handle, block) != FT_OK) {
        comm.SetLinkStatus(index, link_status::kEepromFailed);
        return 0;
    }
    return 1;
}

}  // namespace tavrin::names
