#include "ftd2xx/DriverFactory.h"

#include <cstdlib>
#include <string_view>

#include "ftd2xx/sim/SimBackend.h"
#include "ftd2xx/tty/TtyBackend.h"

namespace tavrin {

std::unique_ptr<FtDriver> CreateDriverFromEnvironment(TraceSink* trace)
{
    const char* chosen = std::getenv("TAVRIN_DRIVER");
    const std::string_view name = chosen != nullptr && *chosen != '\0' ? chosen : "tty";
    if (name == "tty")
        return CreateTtyDriver(trace);
    if (name == "sim")
        return CreateSimDriver();
    // further backends register here as they are built
    return CreateNullDriver();
}

}  // namespace tavrin
