// Exports of meter names and the adapter's EEPROM block.
#include "api/Library.h"
#include "link/MeterNames.h"

using namespace tavrin;

extern "C" {

// Reads and sets a meter's name and carries the adapter's program data between the caller and the
// library. Each export forwards its arguments as given to one names function, which api::Enter
// runs under the library lock.
TAVRIN_API int32_t TAVRIN_CALL GetDeviceName(uint16_t index, char* buffer, uint16_t size)
{
    return api::Enter([&] { return names::GetDeviceName(api::Comm(), index, buffer, size); });
}

TAVRIN_API int32_t TAVRIN_CALL GetDeviceDescription(uint16_t index, char* buffer, uint16_t size)
{
    return api::Enter(
        [&] { return names::GetDeviceDescription(api::Comm(), index, buffer, size); });
}

TAVRIN_API int32_t TAVRIN_CALL SetDeviceName(uint16_t index, const char* name, uint16_t count)
{
    // The length travels as an explicit count; nothing at this level looks for a terminating zero
    // in name.
    return api::Enter([&] { return names::SetDeviceName(api::Comm(), index, name, count); });
}

TAVRIN_API int32_t TAVRIN_CALL ReadEEProm(uint16_t index, TavrinProgramData* data)
{
    return api::Enter([&] { return names::ReadEEProm(api::Comm(), index, data); });
}

TAVRIN_API int32_t TAVRIN_CALL UpdateEEProm(uint16_t index, TavrinProgramData* data)
{
    return api::Enter([&] { return names::UpdateEEProm(api::Comm(), index, data); });
}

}  // extern "C"
