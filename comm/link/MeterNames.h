// Meter names and the adapter's EEPROM block.
//
// A name belongs to the meter's USB adapter, not to its slot: it is kept in the per-user
// settings store under the adapter's serial number, so it survives restarts and follows the
// adapter into whichever slot the scan gives it. A meter without a stored name is called by
// its serial number.
//
// Text is handed over as bytes. Where the meter's protocol thinks in wide characters, a byte
// widens to the character of the same value (Latin-1) and narrows back to its low 8 bits, so
// any 8-bit name comes back exactly as it was given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/CTavrinComm.h"

namespace tavrin::names {

inline constexpr int kMaxNameLength = 63;
inline constexpr const char* kNameValue = "DeviceName";
inline constexpr const char* kNoDeviceFound = "No Device Found!";
inline constexpr const char* kNoDevices = "No Devices";

// The name of the meter in a slot that holds a record: the cached name, else the stored one
// (then cached), else the serial number (then cached).
std::string LookUpDeviceName(CTavrinComm& comm, uint16_t index);
// Stores the name under the adapter's serial number and forgets the cached one, so that the
// next look-up shows what the store then holds. Does nothing before initialisation, with no
// adapter counted, or for an adapter without a serial number.
void StoreDeviceName(CTavrinComm& comm, uint16_t index, std::string_view name);

int32_t GetDeviceName(CTavrinComm& comm, uint16_t index, char* buffer, uint16_t size);
int32_t GetDeviceDescription(CTavrinComm& comm, uint16_t index, char* buffer, uint16_t size);
int32_t SetDeviceName(CTavrinComm& comm, uint16_t index, const char* name, uint16_t count);
int32_t ReadEEProm(CTavrinComm& comm, uint16_t index, FT_PROGRAM_DATA* block);
int32_t UpdateEEProm(CTavrinComm& comm, uint16_t index, FT_PROGRAM_DATA* block);

}  // namespace tavrin::names
