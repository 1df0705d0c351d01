#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin::panel {

// The value a set-point box's text stands for. The text is read as the panel has always read
// it: its first 9 characters, each taken to 8 bits, parsed as a decimal integer the way the C
// library's atoi does (leading white space, an optional sign, digits up to the first other
// character; no digits gives 0), and the low 16 bits of the result kept. So "-1" gives 65535
// and "65856" gives 320.
std::uint16_t SetPointFromText(std::u16string_view text);

// The meter takes 0 (option unused) or a wavelength from 320 nm to 750 nm.
bool SetPointAccepted(std::uint16_t value);

}  // namespace tavrin::panel
