// What the unit tables of exports share: the outputs an export may write, marked so that a
// write shows, and the way an export's frame reaches the meter.
#pragma once

#include <cstdint>
#include <cstring>

namespace tavrin::testing {

// Every output any export writes. All but `channel` start as the marker byte 0xBA, so an
// output the export never wrote shows up; `channel` is the in-and-out argument of
// SetCurrentInputChannel and starts as the channel to send.
struct Outputs {
    static constexpr uint8_t kChannelSent = 2;

    Outputs() { Mark(); }
    void Mark()
    {
        std::memset(static_cast<void*>(this), 0xBA, sizeof *this);
        channel = kChannelSent;
    }
    // Whether the export wrote any output.
    bool Touched() const
    {
        const Outputs marked;
        return std::memcmp(this, &marked, sizeof *this) != 0;
    }

    float floats[4];
    int32_t number;
    uint16_t words[5];
    uint8_t bytes[4];
    char text[64];
    uint8_t channel;
};

// How an export's frame reaches the meter.
enum class Path {
    Queued,   // framed into the meter's command queue, sent by a later polling cycle
    Written,  // written at once, and the reply awaited on the caller's thread
    None,     // nothing goes to the meter
};

}  // namespace tavrin::testing
