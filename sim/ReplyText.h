// How the meter writes its replies.
//
// A reply line is the reply text, the CRC-8 of the text as two uppercase hexadecimal digits,
// one further character (a space) and a carriage return. In hexadecimal mode a number follows
// the name of its command and the marker "=x" ("Pwr=x3F800000"); in decimal mode the meter
// sends the bare number ("1"), which is what a host tells the two modes apart by. Dates,
// times and texts read the same in both modes.
#pragma once

#include "SimExport.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "link/HexDigits.h"

namespace tavrin::sim {

// Frames a reply text for the line.
TAVRIN_SIM_API std::string FrameReply(std::string_view text);

// "<name>=x" and the value in `digits` uppercase hex digits; bare decimal in decimal mode.
std::string HexNumber(std::string_view name, uint32_t value, int digits, bool hexMode);

// "<name>=x" and the float's bit pattern, most significant byte first; in decimal mode the
// value in decimal notation.
std::string FloatNumber(std::string_view name, float value, bool hexMode);

// "<name>=x" and the value in two decimal digits: the host reads this field as a decimal
// number even in hexadecimal mode. Bare decimal in decimal mode.
std::string TwoDecimalDigits(std::string_view name, unsigned value, bool hexMode);

// "<name>=" and three two-digit groups joined by separator: "RTD=12/31/10", "RTC=09:05:00".
std::string GroupsText(std::string_view name, int first, int second, int third, char separator);

// The eight uppercase hex digits of a float's bit pattern, most significant byte first.
std::string FloatDigits(float value);

}  // namespace tavrin::sim
