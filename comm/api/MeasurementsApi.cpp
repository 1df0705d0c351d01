// Exports of the measurements and the data log.
#include "api/Library.h"
#include "replies/Measurements.h"

using namespace tavrin;

extern "C" {

// Gives C callers a meter's measured values and its stored readings. Each export passes its index
// and any output pointers unchanged to one measurements function, in a lambda that api::Enter runs
// under the library lock. The int32_t result goes back as the return value, with 0 for an
// exception, and values travel through the pointers. The index is 32 bits wide here, against 16 in
// the device table, name and instrument exports.
TAVRIN_API int32_t TAVRIN_CALL GetOutputPower(uint32_t index, float* power)
{
    return api::Enter([&] { return measurements::GetOutputPower(api::Comm(), index, power); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestReference(uint32_t index, float* reference)
{
    return api::Enter(
        [&] { return measurements::RequestReference(api::Comm(), index, reference); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestIrradiance(uint32_t index, float* irradiance)
{
    return api::Enter(
        [&] { return measurements::RequestIrradiance(api::Comm(), index, irradiance); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestCLA(uint32_t index, float* cla)
{
    return api::Enter([&] { return measurements::RequestCLA(api::Comm(), index, cla); });
}

// The output is an int32_t, so the caller must supply an integer variable, not the float that
// RequestCLA and RequestTemperature take.
TAVRIN_API int32_t TAVRIN_CALL RequestAD(uint32_t index, int32_t* ad)
{
    return api::Enter([&] { return measurements::RequestAD(api::Comm(), index, ad); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestTemperature(uint32_t index, float* temperature)
{
    return api::Enter(
        [&] { return measurements::RequestTemperature(api::Comm(), index, temperature); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestInputChannel(uint32_t index, uint8_t* channel)
{
    return api::Enter(
        [&] { return measurements::RequestInputChannel(api::Comm(), index, channel); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestContrast(uint32_t index, uint8_t* contrast)
{
    return api::Enter([&] { return measurements::RequestContrast(api::Comm(), index, contrast); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestSetPoint(uint32_t index, float* setPoint)
{
    return api::Enter([&] { return measurements::RequestSetPoint(api::Comm(), index, setPoint); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestPGA(uint32_t index, uint8_t* pga)
{
    return api::Enter([&] { return measurements::RequestPGA(api::Comm(), index, pga); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestNumStoredReadings(uint32_t index, uint16_t* count)
{
    return api::Enter(
        [&] { return measurements::RequestNumStoredReadings(api::Comm(), index, count); });
}

// Takes no output pointer, so the caller gets only the result code from this call; the fields of a
// reading have their pointers in RequestStoredReading.
TAVRIN_API int32_t TAVRIN_CALL RequestNextStoredReading(uint32_t index)
{
    return api::Enter([&] { return measurements::RequestNextStoredReading(api::Comm(), index); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestStoredReading(uint32_t index, uint16_t* word0,
                                                    uint16_t* word1, float* value0, float* value1,
                                                    uint8_t* byte, uint16_t* word2)
{
    return api::Enter([&] {
        // The order matters: word2 comes after byte, not after word1. word0, word1 and word2 share
        // a type, as do value0 and value1, so a swap within either group would still compile.
        return measurements::RequestStoredReading(api::Comm(), index, word0, word1, value0, value1,
                                                  byte, word2);
    });
}

TAVRIN_API int32_t TAVRIN_CALL RequestReadingNumber(uint32_t index, uint16_t* number)
{
    return api::Enter(
        [&] { return measurements::RequestReadingNumber(api::Comm(), index, number); });
}

// The number is delivered as a uint16_t, so 65535 is the highest that can be reported.
TAVRIN_API int32_t TAVRIN_CALL RequestSN(uint32_t index, uint16_t* serialNumber)
{
    return api::Enter([&] { return measurements::RequestSN(api::Comm(), index, serialNumber); });
}

}  // extern "C"
