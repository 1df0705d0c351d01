// One journal line: a reading as a CSV row that spreadsheets read and the publisher reads back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "serve/Reading.h"

namespace tavrin::serve {

// The first line of every journal file.
inline constexpr std::string_view kJournalHeader =
    "seq,time_utc,serial,name,wavelength_nm,power_W,irradiance_W_per_cm2,temperature_C\n";

// The reading as one line, its line end included. Texts are quoted when they must be, and a
// control character in a name or serial number becomes a space, so a line is always one line.
std::string JournalLine(const Reading& reading);

// The reading of a line (without its line end); nothing for the header or a damaged line.
std::optional<Reading> ParseJournalLine(std::string_view line);

}  // namespace tavrin::serve
