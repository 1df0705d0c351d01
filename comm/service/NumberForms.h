// The textual forms that carry numbers inside service command lines.
//
// The meter reads each value at a fixed place in the line, so every form has a fixed width.
// Forms that every value of their input type fits return the text; forms with a narrower
// range return nothing for a value that does not fit after its narrowing, so that a caller
// never sends a line whose digits run into the check digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrin::service {

// "x" and the low 16 bits as 4 uppercase hexadecimal digits: 365 gives "x016D".
std::string Hex16Form(int32_t value);

// "x" and the IEEE-754 single-precision bit pattern as 8 uppercase hexadecimal digits, most
// significant byte first: 1.0 gives "x3F800000". The reply decoders read the same form, so a
// value the meter stores and reports back arrives bit for bit.
std::string FloatHexForm(float value);

// "x" and the low 8 bits as two decimal digits: 3 gives "x03"; low 8 bits above 99 do not fit.
std::optional<std::string> TwoDigitForm(int32_t value);

// The low 8 bits of each number as two decimal digits, joined by "/": 12, 31, 11 give
// "12/31/11". The numbers carry no calendar meaning here; any above 99 does not fit.
std::optional<std::string> DateForm(int32_t first, int32_t second, int32_t third);

// The low 16 bits as four decimal digits: 42 gives "0042"; above 9999 does not fit.
std::optional<std::string> SerialForm(int32_t value);

// The wavelength calibration table keeps one entry per 10 nm: the low 16 bits of the
// wavelength divided by 10, as two digits (365 and 369 give "36"). Entries from 100 on, that
// is wavelengths of 1000 nm or more, do not fit.
std::optional<std::string> WavelengthEntryDigits(int32_t wavelength);

// The gain table entry as two one-digit indices, each the low 8 bits of its argument, in the
// order given: 1, 2 give "12". An index above 9 does not fit.
std::optional<std::string> GainIndexDigits(int32_t first, int32_t second);

}  // namespace tavrin::service
