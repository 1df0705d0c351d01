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

// The text framed with its check digits and a carriage return; the text is the command's
// stem and what follows it, written one after the other. A text of more than 29 characters,
// which no command has, gives an empty frame.
Frame MakeFrame(std::string_view stem, std::string_view arguments = {});

// Frame of a set command whose check digits stand at the command's nominal text length. The
// meter finds them there, so a text of any other length (a value wider than its form) would
// be a frame the meter cannot accept: it gives false and leaves the frame empty. The frame is
// written in place, and the text goes nowhere else: a password in it leaves no copy behind.
bool FrameAtNominalLength(std::string_view stem, std::string_view arguments, size_t nominalLength,
                          Frame& frame);

}  // namespace tavrin
