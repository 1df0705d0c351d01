// A command frame: the command text, its CRC-8 as two uppercase hexadecimal digits (high
// nibble first), and a carriage return. The meter answers only frames whose digits match.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrin {

struct Frame {
    std::array<char, 32> bytes{};
    size_t length = 0;  // 0: the text did not fit

    std::string_view View() const { return {bytes.data(), length}; }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(bytes.data()); }
};

// The text framed with its check digits and a carriage return. A text of more than 29
// characters, which no command has, gives an empty frame.
Frame MakeFrame(std::string_view text);

}  // namespace tavrin
