// The host's side of one exchange with an emulated meter, for the tests.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "sim/MeterEmulator.h"

namespace tavrin::sim::testing {

// Command text, its two check digits and a carriage return.
std::string Frame(std::string_view text);

// Splits a reply line into its text after checking its shape: text, the text's CRC-8 as two
// uppercase digits, one further character, carriage return. Adds a test failure otherwise.
std::string ReplyText(std::string_view line);

// Sends one framed command and returns the text of the single reply line ("" for none).
std::string Ask(MeterEmulator& meter, std::string_view text);

// A wall clock that only moves when a test moves it.
struct ManualClock {
    std::chrono::system_clock::time_point now =
        std::chrono::sys_days{std::chrono::year{2024} / 3 / 15} + std::chrono::hours{10};
    WallClock Source()
    {
        return [this] { return now; };
    }
};

}  // namespace tavrin::sim::testing
