// The adapter's EEPROM: the program-data block that the driver reads and programs whole.
#pragma once

#include <string>

#include "link/FtDriver.h"

namespace tavrin::sim {

struct EepromImage {
    FT_PROGRAM_DATA numbers{};  // every field but the four string pointers, which stay null
    std::string manufacturer;
    std::string manufacturerId;
    std::string description;
    std::string serialNumber;
};

// An FT232R-style EEPROM with the given identity.
EepromImage MakeEeprom(uint16_t vendorId, uint16_t productId, std::string manufacturer,
                       std::string manufacturerId, std::string description,
                       std::string serialNumber);

// Copies the image into the caller's block and the buffers its pointers aim at. The block
// must carry the signatures 0 and 0xFFFFFFFF and four non-null string pointers.
FT_STATUS ReadEeprom(const EepromImage& image, FT_PROGRAM_DATA* data);

// Takes the caller's block as the new image; each string must end within its buffer size.
FT_STATUS ProgramEeprom(const FT_PROGRAM_DATA* data, EepromImage& image);

}  // namespace tavrin::sim
