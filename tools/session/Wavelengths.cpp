#include "session/Wavelengths.h"

#include "TavrinComm.h"
#include "app/Errors.h"
#include "session/Session.h"

namespace tavrin::cli {

namespace {

bool CallOptions(uint16_t slot, Options& options)
{
    uint16_t* n = options.nanometres;
    return GetFiveFreqSetPoints(slot, &n[0], &n[1], &n[2], &n[3], &n[4]) != 0;
}

}  // namespace

bool IsOptionValue(long nanometres)
{
    return nanometres == 0 || IsWorkingWavelength(nanometres);
}

bool IsWorkingWavelength(long nanometres)
{
    return nanometres >= kLowestWavelength && nanometres <= kHighestWavelength;
}

void CheckOptionNumber(long number)
{
    if (number < 1 || number > kOptionCount) {
        throw UsageError("option number " + std::to_string(number) + " is not 1 to 5");
    }
}

void CheckOptionValue(long nanometres)
{
    if (!IsOptionValue(nanometres)) {
        throw UsageError("wavelength " + std::to_string(nanometres) +
                         " nm is outside the accepted values: 0 (unused) or 320 to 750 nm");
    }
}

void CheckWorkingWavelength(long nanometres)
{
    if (!IsWorkingWavelength(nanometres)) {
        throw UsageError("wavelength " + std::to_string(nanometres) +
                         " nm is outside the meter's range of 320 to 750 nm");
    }
}

// Both reads follow one pattern: the first call queues the query (and clears the "fresh" flag),
// the second, once the meter has answered, hands out the answer and reports it fresh.
bool ReadOptions(uint16_t slot, Options& options)
{
    CallOptions(slot, options);
    return Settle(slot) && CallOptions(slot, options);
}

bool ReadWorkingWavelength(uint16_t slot, uint16_t& nanometres)
{
    GetWaveLength(slot, &nanometres);
    return Settle(slot) && GetWaveLength(slot, &nanometres) == 1;
}

}  // namespace tavrin::cli
