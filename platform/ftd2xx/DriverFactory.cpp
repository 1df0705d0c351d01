#include "ftd2xx/DriverFactory.h"

#include <cstdlib>
#include <string_view>

namespace tavrin {

std::unique_ptr<FtDriver> CreateDriverFromEnvironment()
{
    const char* chosen = std::getenv("TAVRIN_DRIVER");
    const std::string_view name = chosen != nullptr && *chosen != '\0' ? chosen : "tty";
    (void)name;  // backends register here as they are built
    return CreateNullDriver();
}

}  // namespace tavrin
