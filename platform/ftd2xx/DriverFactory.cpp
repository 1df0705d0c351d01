#include "ftd2xx/DriverFactory.h"

#include "ftd2xx/DriverNames.h"
#include "ftd2xx/sim/SimBackend.h"
#include "ftd2xx/tty/TtyBackend.h"
#if TAVRIN_HAVE_FTDI
#include "ftd2xx/ftdi/FtdiBackend.h"
#endif

namespace tavrin {

namespace {

struct Backend {
    std::string_view name;
    std::unique_ptr<FtDriver> (*create)();
};

// One row per name of kDriverNames, in its order.
constexpr Backend kBackends[] = {
    {"tty", CreateTtyDriver},
    {"sim", CreateSimDriver},
#if TAVRIN_HAVE_FTDI
    {"ftdi", CreateFtdiDriver},
#endif
};

constexpr bool EveryNameHasItsBackend()
{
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

std::unique_ptr<FtDriver> CreateDriverFromEnvironment()
{
    const std::string_view name = ChosenDriverName();
    for (const Backend& backend : kBackends) {
        if (backend.name == name) {
            return backend.create();
        }
    }
    return CreateNullDriver();
}

}  // namespace tavrin
