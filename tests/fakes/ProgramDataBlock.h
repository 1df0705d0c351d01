// A caller's program-data block for reading an adapter's EEPROM: the driver fills the four
// strings into the buffers the block's pointers aim at, so the block owns buffers of the
// sizes the driver writes and is never copied (its pointers aim into itself).
#pragma once

#include "link/ProgramDataBlock.h"

namespace tavrin::testing {

struct ProgramDataBlock {
    char manufacturer[program_data::kManufacturerSize] = {};
    char manufacturerId[program_data::kManufacturerIdSize] = {};
    char description[program_data::kDescriptionSize] = {};
    char serialNumber[program_data::kSerialNumberSize] = {};
    TavrinProgramData data{};

    ProgramDataBlock()
    {
        program_data::Prepare(data, manufacturer, manufacturerId, description, serialNumber);
    }
    ProgramDataBlock(const ProgramDataBlock&) = delete;
    ProgramDataBlock& operator=(const ProgramDataBlock&) = delete;
};

}  // namespace tavrin::testing
