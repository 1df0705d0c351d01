/*
 * Maps a backend name to the function that creates it, comparing exactly and with case. The d2xx
 * and tty branches are compiled for one platform each, so "d2xx" on Linux falls through to the
 * null driver.
 */
#include "ftd2xx/DriverFactory.h"

#include <cstdlib>
#include <string_view>

#include "ftd2xx/sim/SimBackend.h"
#if defined(_WIN32)
#include "ftd2xx/d2xx/D2xxBackend.h"
#else
#include "ftd2xx/tty/TtyBackend.h"
#endif

namespace tavrin {

namespace {
#if defined(_WIN32)
constexpr std::string_view kDefaultBackend = "d2xx";
#else
constexpr std::string_view kDefaultBackend = "tty";
#endif
}  // namespace

std::unique_ptr<FtDriver> CreateDriverFromEnvironment()
{
    const char* chosen = std::getenv("TAVRIN_DRIVER");
    // A variable set to an empty string counts as unset.
    const std::string_view name =
        chosen != nullptr && *chosen != '\0' ? std::string_view(chosen) : kDefaultBackend;
#if defined(_WIN32)
    if (name == "d2xx")
        return CreateD2xxDriver();
#else
    if (name == "tty")
        return CreateTtyDriver();
#endif
    if (name == "sim")
        return CreateSimDriver();
    // further backends register here as they are built
    return CreateNullDriver();
}

}  // namespace tavrin
