#include "SimBackend.h"

#include "SimDriver.h"

namespace tavrin {

std::unique_ptr<FtDriver> CreateSimDriver()
{
    return std::make_unique<SimDriver>();
}

}  // namespace tavrin
