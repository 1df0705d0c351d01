// Exports of the instrument settings: wavelength options, reply number mode, queries, and
// the settings and actions.
#include "api/Library.h"
#include "settings/Actions.h"
#include "settings/NumberMode.h"
#include "settings/Queries.h"
#include "settings/SetPoints.h"

using namespace tavrin;

extern "C" {

// ---- LED wavelength options ----

TAVRIN_API int32_t TAVRIN_CALL GetFiveFreqSetPoints(uint16_t index, uint16_t* option1,
                                                    uint16_t* option2, uint16_t* option3,
                                                    uint16_t* option4, uint16_t* option5)
{
    // Positions follow the parameters: outputs[0] is option1 and outputs[4] is option5. All five
    // share one type, so a changed order would compile and deliver values to the wrong variables.
    // The array lives in this frame and is captured by reference, which works because Enter runs
    // the body before it returns.
    uint16_t* outputs[5] = {option1, option2, option3, option4, option5};
    return api::Enter([&] { return setpoints::GetFiveFreqSetPoints(api::Comm(), index, outputs); });
}

TAVRIN_API int32_t TAVRIN_CALL SetFiveFreqSetPoints(uint16_t index, uint16_t slot, uint16_t value)
{
    // slot and value are both uint16_t, so the compiler would not notice if they were swapped
    // here.
    return api::Enter(
        [&] { return setpoints::SetFiveFreqSetPoints(api::Comm(), index, slot, value); });
}

// ---- Reply number mode ----

TAVRIN_API int32_t TAVRIN_CALL SetHexMode(uint16_t index)
{
    // Comm() is called inside the lambda rather than before Enter, so the setup App() does at the
    // first call also runs under the lock and inside the try block.
    return api::Enter([&] { return numbermode::SetHexMode(api::Comm(), index); });
}

TAVRIN_API int32_t TAVRIN_CALL SetDecMode(uint16_t index)
{
    return api::Enter([&] { return numbermode::SetDecMode(api::Comm(), index); });
}

TAVRIN_API int32_t TAVRIN_CALL CheckHexStatus(uint16_t index)
{
    return api::Enter([&] { return numbermode::CheckHexStatus(api::Comm(), index); });
}

// ---- Meter queries ----

TAVRIN_API int32_t TAVRIN_CALL RequestCalDueDate(uint16_t index, uint8_t* first, uint8_t* second,
                                                 uint8_t* third)
{
    // Gathered in parameter order: what the query writes through numbers[1] lands in the caller's
    // second.
    uint8_t* numbers[3] = {first, second, third};
    return api::Enter([&] { return queries::RequestCalDueDate(api::Comm(), index, numbers); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestTimeDate(uint16_t index, uint8_t* first, uint8_t* second,
                                               uint8_t* third)
{
    uint8_t* numbers[3] = {first, second, third};
    return api::Enter([&] { return queries::RequestTimeDate(api::Comm(), index, numbers); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestRTC(uint16_t index, uint8_t* first, uint8_t* second,
                                          uint8_t* third)
{
    uint8_t* numbers[3] = {first, second, third};
    return api::Enter([&] { return queries::RequestRTC(api::Comm(), index, numbers); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestMode(uint16_t index, uint16_t* mode)
{
    return api::Enter([&] { return queries::RequestMode(api::Comm(), index, mode); });
}

// size is one byte wide, so 255 is the largest buffer length that can be given. A C caller that
// passes 256 has it converted to 0, and 300 becomes 44.
TAVRIN_API int32_t TAVRIN_CALL RequestIdentity(uint16_t index, char* buffer, uint8_t size)
{
    return api::Enter([&] { return queries::RequestIdentity(api::Comm(), index, buffer, size); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestLGC(uint16_t index, char* buffer, uint8_t size)
{
    return api::Enter([&] { return queries::RequestLGC(api::Comm(), index, buffer, size); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestKeysPressed(uint16_t index, uint8_t* keys)
{
    return api::Enter([&] { return queries::RequestKeysPressed(api::Comm(), index, keys); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestLGA(uint16_t index, float* lga)
{
    return api::Enter([&] { return queries::RequestLGA(api::Comm(), index, lga); });
}

TAVRIN_API int32_t TAVRIN_CALL Read1WireBus(uint16_t index, uint8_t* byte0, uint8_t* byte1,
                                            uint8_t* byte2, uint8_t* byte3)
{
    // Here position and name agree: bytes[0] is byte0 and bytes[3] is byte3.
    uint8_t* bytes[4] = {byte0, byte1, byte2, byte3};
    return api::Enter([&] { return queries::Read1WireBus(api::Comm(), index, bytes); });
}

TAVRIN_API int32_t TAVRIN_CALL RequestCLD(uint16_t index, uint8_t* cld)
{
    return api::Enter([&] { return queries::RequestCLD(api::Comm(), index, cld); });
}

// ---- Meter settings and actions ----

TAVRIN_API int32_t TAVRIN_CALL SetCurrentInputChannel(uint16_t index, uint8_t* channel)
{
    // The channel arrives by address, although this is a setter, and the pointer itself is passed
    // on. The action therefore works on the caller's own byte, not on a copy made here.
    return api::Enter([&] { return actions::SetCurrentInputChannel(api::Comm(), index, channel); });
}

// The set point is also given by address, so a host needs a float variable and cannot pass a
// literal. Changing the parameter to a plain float would break built hosts without a link error,
// because an extern "C" name carries no parameter types.
TAVRIN_API int32_t TAVRIN_CALL SetCurrentIrrSetPoint(uint16_t index, float* setPoint)
{
    return api::Enter([&] { return actions::SetCurrentIrrSetPoint(api::Comm(), index, setPoint); });
}

TAVRIN_API int32_t TAVRIN_CALL SetCurrentRefSetPoint(uint16_t index, float* setPoint)
{
    return api::Enter([&] { return actions::SetCurrentRefSetPoint(api::Comm(), index, setPoint); });
}

// Each of the three values is a byte, so a larger argument is reduced modulo 256 before the body
// runs: 260 arrives as 4.
TAVRIN_API int32_t TAVRIN_CALL SetRTD(uint16_t index, uint8_t first, uint8_t second, uint8_t third)
{
    return api::Enter([&] { return actions::SetRTD(api::Comm(), index, first, second, third); });
}

TAVRIN_API int32_t TAVRIN_CALL SetRTC(uint16_t index, uint8_t first, uint8_t second, uint8_t third)
{
    return api::Enter([&] { return actions::SetRTC(api::Comm(), index, first, second, third); });
}

TAVRIN_API int32_t TAVRIN_CALL SetMode(uint16_t index, uint16_t mode)
{
    return api::Enter([&] { return actions::SetMode(api::Comm(), index, mode); });
}

// With no output pointer, the returned int32_t is all the caller learns from this call; an
// exception shows up in it as 0.
TAVRIN_API int32_t TAVRIN_CALL Save(uint16_t index)
{
    return api::Enter([&] { return actions::Save(api::Comm(), index); });
}

TAVRIN_API int32_t TAVRIN_CALL AddCurrentReadingToDataLog(uint16_t index)
{
    return api::Enter([&] { return actions::AddCurrentReadingToDataLog(api::Comm(), index); });
}

TAVRIN_API int32_t TAVRIN_CALL SetLCDContrast(uint16_t index, uint8_t contrast)
{
    return api::Enter([&] { return actions::SetLCDContrast(api::Comm(), index, contrast); });
}

TAVRIN_API int32_t TAVRIN_CALL SetCustomLGAdapter(uint16_t index, uint8_t value)
{
    return api::Enter([&] { return actions::SetCustomLGAdapter(api::Comm(), index, value); });
}

TAVRIN_API int32_t TAVRIN_CALL TurnRadiometerOff(uint16_t index)
{
    return api::Enter([&] { return actions::TurnRadiometerOff(api::Comm(), index); });
}

TAVRIN_API int32_t TAVRIN_CALL PutRadiometerToSleep(uint16_t index)
{
    return api::Enter([&] { return actions::PutRadiometerToSleep(api::Comm(), index); });
}

// The lock is held until the action returns, however long that takes, so calls from other threads,
// UpdateData included, wait behind it.
TAVRIN_API int32_t TAVRIN_CALL PerformCalibrationCmd(uint16_t index)
{
    return api::Enter([&] { return actions::PerformCalibrationCmd(api::Comm(), index); });
}

}  // extern "C"
