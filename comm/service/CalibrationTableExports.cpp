// The working wavelength and the two calibration tables the meter keeps. The library keeps no
// copy of the tables: only the value of the latest table reply, in CalDataValue, whichever
// table and entry that reply was for.
#include "link/ExportShapes.h"
#include "service/NumberForms.h"
#include "service/ServiceExports.h"

namespace tavrin::service {

using shapes::QueuedSet;
using shapes::SynchronousGet;
using shapes::SynchronousSet;

namespace {
// A wavelength reply, to the set or the query, fills WaveLength alike.
// Nominal text lengths of the set commands: where the meter expects the check digits.
constexpr size_t kSetWavelengthCalLength = 14;  // XRnn=xhhhhhhhh
constexpr size_t kSetGainLength = 14;           // HGij=xhhhhhhhh

std::optional<std::string> WavelengthCalQuery(int32_t wavelength)
{
    const auto entry = WavelengthEntryDigits(wavelength);
    return entry ? std::optional{"XR" + *entry + "?"} : std::nullopt;
}

std::optional<std::string> GainQuery(int32_t first, int32_t second)
{
    const auto indices = GainIndexDigits(first, second);
    return indices ? std::optional{"HG" + *indices + "?"} : std::nullopt;
}
}  // namespace

int32_t SetWaveLength(CTavrinComm& comm, uint32_t index, int32_t wavelength)
{
    return QueuedSet(comm, index, "SWL=" + Hex16Form(wavelength), response::WaveLength);
}

int32_t GetWaveLength(CTavrinComm& comm, uint32_t index, uint16_t* wavelength)
{
    // The result says whether the wavelength handed out is fresh: it reports the flag that a
    // wavelength reply set, once, and then clears it.
    return shapes::QueuedGetFresh(
        comm, index, "SWL?", response::WaveLength, &CFTDIDevice::WaveLengthNew,
        [&](const CFTDIDevice& record) { *wavelength = record.WaveLength; });
}

int32_t SetWavelengthCalData(CTavrinComm& comm, uint32_t index, int32_t wavelength, float value)
{
    const auto entry = WavelengthEntryDigits(wavelength);
    if (!entry) {
        return 0;
    }
    return SynchronousSet(comm, index, "XR" + *entry + "=" + FloatHexForm(value),
                          kSetWavelengthCalLength, response::SetWavelengthCalData);
}

int32_t GetWavelengthCalData(CTavrinComm& comm, uint32_t index, int32_t wavelength, float* value)
{
    return SynchronousGet(comm, index, WavelengthCalQuery(wavelength), response::WavelengthCalData,
                          [&](const CFTDIDevice& record) { *value = record.CalDataValue; });
}

int32_t SetHWGainData(CTavrinComm& comm, uint32_t index, int32_t first, int32_t second, float value)
{
    const auto indices = GainIndexDigits(first, second);
    if (!indices) {
        return 0;
    }
    return SynchronousSet(comm, index, "HG" + *indices + "=" + FloatHexForm(value), kSetGainLength,
                          response::SetHwGainData);
}

int32_t GetHWGainData(CTavrinComm& comm, uint32_t index, int32_t first, int32_t second,
                      float* value)
{
    return SynchronousGet(comm, index, GainQuery(first, second), response::HwGainData,
                          [&](const CFTDIDevice& record) { *value = record.CalDataValue; });
}

}  // namespace tavrin::service
