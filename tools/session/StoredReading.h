// One reading of the meter's data log, as RequestStoredReading() hands it out, and its CSV row.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin::cli {

struct StoredReading {
    uint16_t number = 0;      // position in the log, from 1
    uint16_t wavelength = 0;  // working wavelength when it was logged [nm]
    uint16_t dateCode = 0;    // (year - 2000) << 9 | month << 5 | day
    float power = 0.0f;       // output power [W]
    float irradiance = 0.0f;  // irradiance [W/cm^2]
    uint8_t channel = 0;      // input channel in use
};

// The date as YYYY-MM-DD; a code that is no date comes out as its four hex digits (0x....).
std::string DateText(uint16_t dateCode);

// Column names and the fields of one reading, in the same order.
const char* StoredReadingHeader();
std::string StoredReadingRow(const StoredReading& reading);

}  // namespace tavrin::cli
