/*
 * Maps the backend name chosen in the environment to a create function and builds that driver,
 * wrapped in a TracingDriver when the caller gives a sink. The table of backends follows the
 * platform and the build switches, and a compile-time check ties it to kDriverNames.
 */
#include "drivers/DriverFactory.h"

#include <utility>

#include "drivers/DriverNames.h"
#include "drivers/sim/SimBackend.h"
#include "link/driver/TracingDriver.h"
#if defined(_WIN32)
#include "drivers/d2xx/D2xxBackend.h"
#else
#include "drivers/tty/TtyBackend.h"
#endif
#if TAVRIN_HAVE_FTDI
#include "drivers/ftdi/FtdiBackend.h"
#endif

namespace tavrin {

namespace {

struct Backend {
    std::string_view name;
    std::unique_ptr<FtDriver> (*create)();
};

// One row per name of kDriverNames, in its order.
constexpr Backend kBackends[] = {
#if defined(_WIN32)
    {"d2xx", CreateD2xxDriver},
#else
    {"tty", CreateTtyDriver},
#endif
    {"sim", CreateSimBackend},
#if TAVRIN_HAVE_FTDI
    {"ftdi", CreateFtdiDriver},
#endif
};

constexpr bool EveryNameHasItsBackend()
{
    // Comparing the lengths first keeps both indexes in range in the loop below.
    if (std::size(kBackends) != kDriverNames.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kDriverNames.size(); ++i) {
        if (kBackends[i].name != kDriverNames[i]) {
            return false;
        }
    }
    return true;
}
static_assert(EveryNameHasItsBackend(), "kBackends and kDriverNames list the same backends");

}  // namespace

std::unique_ptr<FtDriver> CreateDriverFromEnvironment(TraceSink* trace)
{
    const std::string_view name = ChosenDriverName();
    for (const Backend& backend : kBackends) {
        if (backend.name != name) {
            continue;
        }
        std::unique_ptr<FtDriver> driver = backend.create();
        if (trace == nullptr) {
            return driver;
        }
        // The table's name is a literal that lives as long as the program, while name may point
        // into the environment.
        return std::make_unique<TracingDriver>(std::move(driver), backend.name, *trace);
    }
    // Reached by a name without a row, such as "tty" on Windows.
    return CreateNullDriver();
}

}  // namespace tavrin
