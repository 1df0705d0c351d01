#include "ftd2xx/DriverFactory.h"

#include <cstdlib>
#include <string_view>

#include "ftd2xx/sim/SimBackend.h"
#include "ftd2xx/tty/TtyBackend.h"
#if TAVRIN_HAVE_FTDI
#include "ftd2xx/ftdi/FtdiBackend.h"
#endif

namespace tavrin {

std::unique_ptr<FtDriver> CreateDriverFromEnvironment()
{
    const char* chosen = std::getenv("TAVRIN_DRIVER");
    const std::string_view name = chosen != nullptr && *chosen != '\0' ? chosen : "tty";
    if (name == "tty")
        return CreateTtyDriver();
    if (name == "sim")
        return CreateSimDriver();
#if TAVRIN_HAVE_FTDI
    if (name == "ftdi")
        return CreateFtdiDriver();
#endif
    // further backends register here as they are built
    return CreateNullDriver();
}

}  // namespace tavrin
