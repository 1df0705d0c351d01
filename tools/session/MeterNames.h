// The names a user may give a meter: the library keeps at most 63 bytes, and a name is shown
// on one line, so it holds no control characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin::cli {

inline constexpr std::size_t kLongestName = 63;

// Why `name` cannot be a meter's name; empty when it can.
std::string NameProblem(const std::string& name);

// What became of a name given to a meter.
struct NameChange {
    bool taken = false;  // the library took the name (the meter is active)
    bool kept = false;   // it reads back as given: the settings file holds it
    std::string now;     // the meter's name as it reads now
};

// Gives the meter in `slot`, whose adapter has `serialNumber`, the name `name` (checked with
// NameProblem() first); an empty name clears the stored one, and the meter is then called by
// its serial number.
NameChange StoreName(uint16_t slot, const std::string& serialNumber, const std::string& name);

}  // namespace tavrin::cli
