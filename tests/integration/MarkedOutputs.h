// Every output an export may write, each byte set to a marker first, so that a byte the
// export wrote shows. The EEPROM block's strings aim at buffers of their own.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "TavrinComm.h"

namespace tavrin::integration {

struct MarkedOutputs {
    static constexpr unsigned char kMarker = 0xBA;

    MarkedOutputs()
    {
        std::memset(static_cast<void*>(this), kMarker, sizeof *this);
        program.Manufacturer = manufacturer;
        program.ManufacturerId = manufacturerId;
        program.Description = description;
        program.SerialNumber = serialNumber;
        manufacturer[sizeof manufacturer - 1] = manufacturerId[sizeof manufacturerId - 1] = '\0';
        description[sizeof description - 1] = serialNumber[sizeof serialNumber - 1] = '\0';
    }
    MarkedOutputs(const MarkedOutputs&) = delete;
    MarkedOutputs& operator=(const MarkedOutputs&) = delete;

    std::vector<unsigned char> Bytes() const
    {
        const auto* first = reinterpret_cast<const unsigned char*>(this);
        return {first, first + sizeof *this};
    }

    float f[6];
    int32_t i[6];
    uint16_t w[6];
    uint8_t b[6];
    char text[64];
    DeviceInformation info;
    TavrinProgramData program;
    char manufacturer[32];
    char manufacturerId[16];
    char description[64];
    char serialNumber[64];
};

}  // namespace tavrin::integration
