// The adapter driver backends of this build, by the names TAVRIN_DRIVER takes. The library's
// factory (DriverFactory.cpp) makes each one and checks at compile time that it has one for
// every name here, in this order; hosts that tell their users about TAVRIN_DRIVER (the tavrin
// tool) read the names from here, so both always agree.
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace tavrin {

// The first name is the default: the kernel's USB-serial driver on Linux, the vendor's driver
// library on Windows.
#if defined(_WIN32)
inline constexpr std::array<std::string_view, 2> kDriverNames = {"d2xx", "sim"};
#elif TAVRIN_HAVE_FTDI
inline constexpr std::array<std::string_view, 3> kDriverNames = {"tty", "sim", "ftdi"};
#else
inline constexpr std::array<std::string_view, 2> kDriverNames = {"tty", "sim"};
#endif

inline bool IsDriverName(std::string_view name)
{
    return std::find(kDriverNames.begin(), kDriverNames.end(), name) != kDriverNames.end();
}

// The backend that TAVRIN_DRIVER asks for: its value, or the default when it is unset or empty.
inline std::string_view ChosenDriverName()
{
    const char* chosen = std::getenv("TAVRIN_DRIVER");
    return chosen != nullptr && *chosen != '\0' ? std::string_view(chosen) : kDriverNames.front();
}

}  // namespace tavrin
