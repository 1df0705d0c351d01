#include "system/MeterPort.h"

namespace tavrin::cli {

// The vendor's driver opens an adapter for one process at a time; a second program's library
// does not see that adapter's meter at all, so the commands say "no meter found" instead.
std::string OtherProgramsOnMeterPort(const std::string&)
{
    return {};
}

}  // namespace tavrin::cli
