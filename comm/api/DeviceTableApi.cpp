// Exports of the device table and the adapter link.
#include "api/Library.h"
#include "link/DeviceTableExports.h"

using namespace tavrin;

extern "C" {

// Lets a C caller query the device table and act on an adapter by its index. Each export wraps one
// table function in a lambda and hands it to api::Enter, which runs it under the library-wide lock
// and returns its result. An exception comes back as 0, except from CyclePort.
TAVRIN_API int32_t TAVRIN_CALL GetNumDevicesConnected(void)
{
    return api::Enter([&] { return table::GetNumDevicesConnected(api::Comm()); });
}

TAVRIN_API int32_t TAVRIN_CALL DeviceActive(uint16_t index)
{
    return api::Enter([&] { return table::DeviceActive(api::Comm(), index); });
}

TAVRIN_API int32_t TAVRIN_CALL GetInformation(uint16_t index, DeviceInformation* info)
{
    return api::Enter([&] { return table::GetInformation(api::Comm(), index, info); });
}

TAVRIN_API int32_t TAVRIN_CALL SetProgramMode(int32_t value)
{
    return api::Enter([&] { return table::SetProgramMode(api::Comm(), value); });
}

TAVRIN_API int32_t TAVRIN_CALL GetUnitStatus(uint16_t index, int32_t* bit0, int32_t* bit1,
                                             int32_t* bit2, int32_t* bit3, int32_t* bit8,
                                             int32_t* bit9)
{
    // The array goes by position, not by bit number: bits[4] is bit8 and bits[5] is bit9.
    int32_t* bits[6] = {bit0, bit1, bit2, bit3, bit8, bit9};
    return api::Enter([&] { return table::GetUnitStatus(api::Comm(), index, bits); });
}

TAVRIN_API int32_t TAVRIN_CALL WakeRadiometer(uint16_t index)
{
    return api::Enter([&] { return table::WakeRadiometer(api::Comm(), index); });
}

TAVRIN_API int32_t TAVRIN_CALL CyclePort(uint16_t index)
{
    // Replaces Enter's default of 0, so that an exception here reaches the caller as
    // kCyclePortFailed.
    return api::Enter([&] { return table::CyclePort(api::Comm(), index); },
                      table::kCyclePortFailed);
}

}  // extern "C"
