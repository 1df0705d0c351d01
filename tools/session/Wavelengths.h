// The wavelengths a user may give, in nanometres. The meter's LEDs span 320 to 750 nm; a
// wavelength option of 0 leaves that option unused, which the control panel accepts as well.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin::cli {

inline constexpr long kLowestWavelength = 320;
inline constexpr long kHighestWavelength = 750;
inline constexpr int kOptionCount = 5;

bool IsOptionValue(long nanometres);
bool IsWorkingWavelength(long nanometres);

// Throw UsageError with a message that names the accepted values.
void CheckOptionNumber(long number);
void CheckOptionValue(long nanometres);
void CheckWorkingWavelength(long nanometres);

// The meter's five options as they stand now (asks the meter and waits for its answer).
struct Options {
    uint16_t nanometres[kOptionCount] = {};
};
bool ReadOptions(uint16_t slot, Options& options);
// The meter's working wavelength as it stands now [nm].
bool ReadWorkingWavelength(uint16_t slot, uint16_t& nanometres);

}  // namespace tavrin::cli
