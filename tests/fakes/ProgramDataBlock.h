// A caller's program-data block for reading an adapter's EEPROM: the driver fills the four
// strings into the buffers the block's pointers aim at, so the block owns buffers of the
// sizes the driver writes and is never copied (its pointers aim into itself).
#pragma once

#include "TavrinComm.h"

namespace tavrin::testing {

struct ProgramDataBlock {
    char manufacturer[32] = {};
    char manufacturerId[16] = {};
    char description[64] = {};
    char serialNumber[64] = {};
    TavrinProgramData data{};

    ProgramDataBlock()
    {
        data.Signature1 = 0;
        data.Signature2 = 0xFFFFFFFF;
        data.Version = 2;
        data.Manufacturer = manufacturer;
        data.ManufacturerId = manufacturerId;
        data.Description = description;
        data.SerialNumber = serialNumber;
    }
    ProgramDataBlock(const ProgramDataBlock&) = delete;
    ProgramDataBlock& operator=(const ProgramDataBlock&) = delete;
};

}  // namespace tavrin::testing
