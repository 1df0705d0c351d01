// On Linux the communications library links libTavrinSim, which makes the driver.
#include "drivers/sim/SimBackend.h"

#include "sim/driver/SimDriver.h"

namespace tavrin {

std::unique_ptr<FtDriver> CreateSimBackend()
{
    return sim::CreateSimDriver();
}

}  // namespace tavrin
