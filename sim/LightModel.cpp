/*
 * Computes source power and head temperature purely from their arguments; only Noise keeps state,
 * which each draw advances.
 */
#include "LightModel.h"

#include <cmath>
#include <numbers>

namespace tavrin::sim {

double SourcePowerAt(const LightSource& source, double wavelengthNm)
{
    // Distance from the peak in standard deviations, so widthNm must not be zero. With the default
    // source, 417 nm is one deviation away and gives 0.85 * 0.607 + 0.0002, about 0.516 W.
    const double distance = (wavelengthNm - source.peakNm) / source.widthNm;
    return source.peakPowerW * std::exp(-0.5 * distance * distance) + source.strayPowerW;
}

double HeadTemperature(double secondsRunning)
{
    constexpr double kMeanC = 24.0;
    constexpr double kSwingC = 1.5;
    constexpr double kPeriodS = 3600.0;
    return kMeanC + kSwingC * std::sin(2.0 * std::numbers::pi * secondsRunning / kPeriodS);
}

double Noise::Next()
{
    // splitmix64: every seed, zero included, gives a full-period sequence.
    m_state += 0x9E3779B97F4A7C15ULL;
    uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The top 53 bits divided by 2^52 lie in [0, 2); subtracting 1 centres them on zero.
    return static_cast<double>(z >> 11) / static_cast<double>(1ULL << 52) - 1.0;
}

}  // namespace tavrin::sim
