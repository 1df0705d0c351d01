#include "system/MeterPort.h"

namespace tavrin::cli {

// Windows tells no program which process holds an adapter that the vendor's driver opened.
std::string OtherProgramsOnMeterPort(const std::string&)
{
    return {};
}

}  // namespace tavrin::cli
