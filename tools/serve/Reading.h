// One reading of one meter, as the station service journals and publishes it.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin::serve {

struct Reading {
    uint64_t seq = 0;          // the meter's reading count, from 1, without gaps across restarts
    std::string time;          // when it was taken, UTC to the millisecond (UtcTimeText)
    std::string serial;        // the adapter's serial number
    std::string name;          // the user's name for the meter when it was taken
    uint16_t wavelength = 0;   // working wavelength [nm]
    float power = 0.0f;        // output power [W]
    float irradiance = 0.0f;   // irradiance [W/cm^2]
    float temperature = 0.0f;  // head temperature [deg C]
};

}  // namespace tavrin::serve
