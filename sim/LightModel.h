// The physics behind the meter's readings: the LED source in front of the head, the head's
// temperature, and the small noise of every real measurement.
#pragma once

#include "SimExport.h"

#include <cstdint>

namespace tavrin::sim {

// An LED with a Gaussian spectrum. The meter reads the source at its working wavelength, so a
// reading falls off as the working wavelength moves away from the LED's peak.
struct LightSource {
    double peakNm = 405.0;      // wavelength of the emission peak [nm]
    double widthNm = 12.0;      // standard deviation of the spectrum [nm]
    double peakPowerW = 0.85;   // output power at the peak [W]
    double strayPowerW = 2e-4;  // stray light seen at every wavelength [W]
};

// Output power that the head receives when the meter works at wavelengthNm [W].
TAVRIN_SIM_API double SourcePowerAt(const LightSource& source, double wavelengthNm);

// Head temperature after secondsRunning: it drifts slowly around 24 deg C with a period of an
// hour, as a head warmed by the source and cooled by the room does [deg C].
TAVRIN_SIM_API double HeadTemperature(double secondsRunning);

// A small seeded generator, so that a test that fixes the seed sees the same noise every run
// on every platform (the standard distributions differ between library implementations).
class TAVRIN_SIM_API Noise {
public:
    explicit Noise(uint64_t seed) : m_state(seed) {}
    // A value evenly spread over [-1, 1).
    double Next();

private:
    uint64_t m_state;
};

}  // namespace tavrin::sim
