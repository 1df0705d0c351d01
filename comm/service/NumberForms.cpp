/*
 * Turns integers and floats into the fixed-width digits of service commands. Each integer is first
 * cut to its low 8 or 16 bits, and only the cut value is range-checked and printed. So 261 passes
 * TwoDigitForm as 5 and gives "x05", while -1 becomes 255 and is refused.
 */
#include "service/NumberForms.h"

#include <bit>
#include <cstdio>

#include "link/HexDigits.h"

namespace tavrin::service {

namespace {

uint8_t Low8(int32_t value)
{
    return static_cast<uint8_t>(value);
}
uint16_t Low16(int32_t value)
{
    return static_cast<uint16_t>(value);
}

// Decimal digits, zero-padded to width; the caller has checked that the value fits.
std::string DecimalDigits(unsigned value, int width)
{
    char text[12] = {};
    // The width is only a minimum: 100 at width 2 would print three digits, hence the range checks
    // in the callers. Twelve bytes hold the ten digits of the largest 32-bit value.
    std::snprintf(text, sizeof text, "%0*u", width, value);
    return text;
}

}  // namespace

std::string Hex16Form(int32_t value)
{
    return "x" + HexDigits(Low16(value), 4);
}

std::string FloatHexForm(float value)
{
    return "x" + HexDigits(std::bit_cast<uint32_t>(value), 8);
}

std::optional<std::string> TwoDigitForm(int32_t value)
{
    if (Low8(value) > 99) {
        return std::nullopt;
    }
    return "x" + DecimalDigits(Low8(value), 2);
}

std::optional<std::string> DateForm(int32_t first, int32_t second, int32_t third)
{
    if (Low8(first) > 99 || Low8(second) > 99 || Low8(third) > 99) {
        return std::nullopt;
    }
    return DecimalDigits(Low8(first), 2) + "/" + DecimalDigits(Low8(second), 2) + "/" +
           DecimalDigits(Low8(third), 2);
}

std::optional<std::string> SerialForm(int32_t value)
{
    if (Low16(value) > 9999) {
        return std::nullopt;
    }
    return DecimalDigits(Low16(value), 4);
}

std::optional<std::string> WavelengthEntryDigits(int32_t wavelength)
{
    // Dividing before the check lets 999 through as entry 99, while 1000 gives 100 and is refused.
    const unsigned entry = Low16(wavelength) / 10u;
    if (entry > 99) {
        return std::nullopt;
    }
    return DecimalDigits(entry, 2);
}

std::optional<std::string> GainIndexDigits(int32_t first, int32_t second)
{
    if (Low8(first) > 9 || Low8(second) > 9) {
        return std::nullopt;
    }
    return DecimalDigits(Low8(first), 1) + DecimalDigits(Low8(second), 1);
}

}  // namespace tavrin::service
