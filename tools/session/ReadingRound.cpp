#include "session/ReadingRound.h"

#include "TavrinComm.h"

namespace tavrin::cli {

RoundExports LibraryRoundExports()
{
    return {GetOutputPower, RequestIrradiance, RequestTemperature, GetWaveLength};
}

ReadingRound::ReadingRound(uint16_t slot, RoundExports exports) : m_slot(slot), m_exports(exports)
{}

std::optional<MeterValues> ReadingRound::Take(uint64_t cycle)
{
    MeterValues values;
    // The order is the point: the wavelength query goes out last and vouches for the others.
    const bool queued = m_exports.power(m_slot, &values.power) == 1 &&
                        m_exports.irradiance(m_slot, &values.irradiance) == 1 &&
                        m_exports.temperature(m_slot, &values.temperature) == 1;
    const bool answered = m_exports.wavelength(m_slot, &values.wavelength) == 1;

    bool reading = false;
    if (m_asked) {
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
    m_asked = queued;
    m_askedCycle = cycle;
    if (!reading) {
        return std::nullopt;
    }
    return values;
}

void ReadingRound::Restart()
{
    m_asked = false;
    m_roundsToDrop = 0;
}

}  // namespace tavrin::cli
