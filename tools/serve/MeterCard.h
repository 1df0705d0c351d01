// What the station knows of one meter besides its readings: who it is and whether it is here.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin::serve {

struct MeterCard {
    std::string serial;           // the adapter's serial number, as the library reports it
    std::string segment;          // the serial number as a topic segment and folder name
    std::string name;             // the user's name for it; the serial number until one is set
    std::string manufacturer;     // the adapter's manufacturer
    std::string model;            // the adapter's description
    bool online = false;          // the meter is attached and served now
    uint16_t wavelength = 0;      // working wavelength [nm] from its latest reading; 0 = not yet
    int32_t softwareVersion = 0;  // meter software version x 100; 0 = not known yet
    uint16_t headSerial = 0;      // head serial number; 0 = not known yet
};

// The meter software version as text, "1.25"; empty when not known.
std::string SoftwareVersionText(int32_t version);

}  // namespace tavrin::serve
