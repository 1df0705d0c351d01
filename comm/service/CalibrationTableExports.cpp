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

// What follows a table's stem: the entry's digits, then "?" to ask for the entry or "=" and the
// value to set it; nothing when the entry does not fit.
std::optional<std::string> EntryQuery(const std::optional<std::string>& entry)
{
    return entry ? std::optional{*entry + "?"} : std::nullopt;
}

std::optional<std::string> EntrySetting(const std::optional<std::string>& entry, float value)
{
    return entry ? std::optional{*entry + "=" + FloatHexForm(value)} : std::nullopt;
}
}  // namespace

int32_t SetWaveLength(CTavrinComm& comm, uint32_t index, int32_t wavelength)
{
    return QueuedSet(comm, index, {response::WaveLength, "=" + Hex16Form(wavelength)});
}

int32_t GetWaveLength(CTavrinComm& comm, uint32_t index, uint16_t* wavelength)
{
    // The result says whether the wavelength handed out is fresh: it reports the flag that a
    // wavelength reply set, once, and then clears it.
    return shapes::QueuedGetFresh(
        comm, index, {response::WaveLength, "?"}, &CFTDIDevice::WaveLengthNew,
        [&](const CFTDIDevice& record) { *wavelength = record.WaveLength; });
}

int32_t SetWavelengthCalData(CTavrinComm& comm, uint32_t index, int32_t wavelength, float value)
{
    return SynchronousSet(
        comm, index,
        {response::SetWavelengthCalData, EntrySetting(WavelengthEntryDigits(wavelength), value)},
        kSetWavelengthCalLength);
}

int32_t GetWavelengthCalData(CTavrinComm& comm, uint32_t index, int32_t wavelength, float* value)
{
    return SynchronousGet(
        comm, index, {response::WavelengthCalData, EntryQuery(WavelengthEntryDigits(wavelength))},
        [&](const CFTDIDevice& record) { *value = record.CalDataValue; });
}

int32_t SetHWGainData(CTavrinComm& comm, uint32_t index, int32_t first, int32_t second, float value)
{
    return SynchronousSet(
        comm, index, {response::SetHwGainData, EntrySetting(GainIndexDigits(first, second), value)},
        kSetGainLength);
}

int32_t GetHWGainData(CTavrinComm& comm, uint32_t index, int32_t first, int32_t second,
                      float* value)
{
    return SynchronousGet(comm, index,
                          {response::HwGainData, EntryQuery(GainIndexDigits(first, second))},
                          [&](const CFTDIDevice& record) { *value = record.CalDataValue; });
}

}  // namespace tavrin::service
