/*
 * Judges whether the values copied out by one round of queued queries are the meter's answers to
 * the round before. AnsweredRound::Take() runs the caller's queries and its own wavelength query,
 * then decides; ReadingRound supplies the three measurements and passes them on only when that
 * verdict is true. The first call after construction or Restart() can only ask.
 */
#include "session/ReadingRound.h"

#include "TavrinComm.h"

namespace tavrin::cli {

WavelengthExport LibraryWavelengthExport()
{
    return GetWaveLength;
}

AnsweredRound::AnsweredRound(uint16_t slot, WavelengthExport wavelength)
    : m_slot(slot), m_wavelength(wavelength)
{}

bool AnsweredRound::Take(uint64_t cycle, const Ask& ask, uint16_t* wavelength)
{
    // The order is the point: the wavelength query goes out last and vouches for the others.
    const bool queued = ask();
    uint16_t nanometres = 0;
    const bool answered = m_wavelength(m_slot, &nanometres) == 1;
    if (wavelength != nullptr) {
        *wavelength = nanometres;
    }

    bool reading = false;
    if (m_asked) {
        // A round asked at cycle 100 is in time up to cycle 190; at 191 it counts as missed.
        const bool inTime = cycle - m_askedCycle <= kMostCyclesBetweenRounds;
        if (!answered || !inTime) {
            m_roundsToDrop = kRoundsDroppedAfterMiss;
        } else if (m_roundsToDrop > 0) {
            --m_roundsToDrop;
        } else {
            reading = true;
        }
    }
    // A round that could not be queued whole (meter not active, queue full) leaves the queue in
    // a state no later answer can vouch for.
    if (!queued) {
        m_roundsToDrop = kRoundsDroppedAfterMiss;
    }
    // After a failed ask at call 1, call 2 only asks, calls 3 and 4 are dropped, and call 5 can be
    // a reading.
    m_asked = queued;
    m_askedCycle = cycle;
    return reading;
}

void AnsweredRound::Restart()
{
    m_asked = false;
    m_roundsToDrop = 0;
}

RoundExports LibraryRoundExports()
{
    // The order must match the fields of RoundExports.
    return {GetOutputPower, RequestIrradiance, RequestTemperature, LibraryWavelengthExport()};
}

ReadingRound::ReadingRound(uint16_t slot, RoundExports exports)
    : m_exports(exports), m_round(slot, exports.wavelength)
{}

std::optional<MeterValues> ReadingRound::Take(uint64_t cycle)
{
    MeterValues values;
    const uint16_t slot = m_round.Slot();
    const bool reading = m_round.Take(
        cycle,
        [&] {
            return m_exports.power(slot, &values.power) == 1 &&
                   m_exports.irradiance(slot, &values.irradiance) == 1 &&
                   m_exports.temperature(slot, &values.temperature) == 1;
        },
        &values.wavelength);
    if (!reading) {
        return std::nullopt;
    }
    return values;
}

bool RoundDueBeforeSample(uint64_t cyclesSinceRound, double secondsSinceRound,
                          double secondsToSample)
{
    if (cyclesSinceRound >= kMostCyclesBetweenKeptRounds) {
        return true;
    }
    // With the sample 0.2 s away, a round asked 0.3 s ago is too old (0.5 s ahead), while one
    // asked 0.02 s ago will do.
    return secondsToSample <= kAskAheadSeconds &&
           secondsSinceRound + secondsToSample > kAskAheadSeconds;
}

}  // namespace tavrin::cli
