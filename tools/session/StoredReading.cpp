/*
 * Formats one logged reading as a CSV row whose fields follow the order of the header.
 */
#include "session/StoredReading.h"

#include <cstdio>

#include "output/Csv.h"

namespace tavrin::cli {

std::string DateText(uint16_t dateCode)
{
    // For example, 0x3251 splits into 25, 2 and 17 and prints as 2025-02-17; code 0 has no month
    // and prints as 0x0000.
    const unsigned year = dateCode >> 9;
    const unsigned month = (dateCode >> 5) & 0x0F;
    const unsigned day = dateCode & 0x1F;
    char text[16];
    if (month >= 1 && month <= 12 && day >= 1) {
        std::snprintf(text, sizeof text, "%04u-%02u-%02u", 2000 + year, month, day);
    } else {
        std::snprintf(text, sizeof text, "0x%04X", dateCode);
    }
    return text;
}

const char* StoredReadingHeader()
{
    return "reading,wavelength_nm,date,power_W,irradiance_W_per_cm2,channel";
}

std::string StoredReadingRow(const StoredReading& reading)
{
    // std::to_string() writes the uint8_t channel as digits, not as a character.
    return std::to_string(reading.number) + "," + std::to_string(reading.wavelength) + "," +
           DateText(reading.dateCode) + "," + CsvNumber(reading.power) + "," +
           CsvNumber(reading.irradiance) + "," + std::to_string(reading.channel);
}

}  // namespace tavrin::cli
