// The meter's software version, read from its identity text.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin::service {

// The identity text names the firmware version after its first lowercase "v" ("...v1.25").
// At most 8 characters after that v are read, as leading digits with an optional point and
// fraction; the version times 100, truncated toward zero (1.5 gives 150). Gives 0 when there
// is no lowercase v or no digits, and when the number is too large for the 32-bit result.
int32_t SoftwareVersionFromIdentity(std::string_view identity);

}  // namespace tavrin::service
