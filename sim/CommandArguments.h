// How the meter reads the values inside a command. The host writes several number forms:
// plain decimal ("Mod=3"), hex words behind an "x" ("SWL=x016D"), two decimal digits behind an
// "x" ("KGC=x03"), floats as their bit pattern behind an "x", most significant byte first
// ("XR40=x3F800000"), floats as their bytes in memory order, least significant first
// ("Set=0000803F"), and groups of digits ("12/31/10"). Each parser accepts exactly its form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrin::sim {

// One to five decimal digits, at most `max`.
std::optional<uint32_t> ParseDecimal(std::string_view text, uint32_t max);

// Exactly `count` hex digits (either case).
std::optional<uint32_t> ParseHex(std::string_view text, std::size_t count);

// "x" and four hex digits.
std::optional<uint16_t> ParseMarkedWord(std::string_view text);

// "x" and two decimal digits.
std::optional<uint8_t> ParseMarkedTwoDigits(std::string_view text);

// "x" and eight hex digits of a float's bit pattern, most significant byte first.
std::optional<float> ParseMarkedFloat(std::string_view text);

// Eight hex digits of a float's bytes in memory order, least significant byte first.
std::optional<float> ParseMemoryOrderFloat(std::string_view text);

// Three groups of one to three decimal digits joined by separator.
std::optional<std::array<int, 3>> ParseGroups(std::string_view text, char separator);

}  // namespace tavrin::sim
