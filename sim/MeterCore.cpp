/*
 * Derives the meter's readings from its settings, the light model, a clock and a noise generator.
 * Setting the date or time only changes an offset added to the clock, while the temperature drift
 * follows the unshifted clock and so is not disturbed. Power readings start at RawPower, and the
 * settings then correct or scale them. Noisy readings draw from one shared generator, so the order
 * of calls affects the values a seeded run gives.
 */
#include "MeterCore.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin::sim {

namespace {

using namespace std::chrono;

constexpr double kNoiseFraction = 0.002;      // relative noise of one reading
constexpr double kFullScaleAtGainZero = 2.0;  // [W]
constexpr float kOpenApertureArea = 1.0f;     // [cm^2], no light guide fitted

}  // namespace

bool IsCalendarDate(const MeterDate& date)
{
    // The ranges are checked before the casts to unsigned; ok() then catches days the month lacks,
    // such as February 30.
    if (date.year < 0 || date.year > 99 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > 31) {
        return false;
    }
    return year_month_day{std::chrono::year{2000 + date.year},
                          std::chrono::month{static_cast<unsigned>(date.month)},
                          std::chrono::day{static_cast<unsigned>(date.day)}}
        .ok();
}

// An empty clock falls back to the system clock. m_start calls m_clock, so m_clock must stay
// declared before it in the class.
MeterCore::MeterCore(MeterState state, LightSource source, WallClock clock, uint64_t noiseSeed)
    : m_state(std::move(state)),
      m_source(source),
      m_clock(clock ? std::move(clock) : WallClock([] { return system_clock::now(); })),
      m_noise(noiseSeed),
      m_start(m_clock())
{}

system_clock::time_point MeterCore::MeterTime() const
{
    return m_clock() + m_clockOffset;
}

MeterDate MeterCore::Today() const
{
    // No time zone is applied: the day changes at midnight of the clock's own time, UTC for the
    // system clock.
    const year_month_day date{floor<days>(MeterTime())};
    return {static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(date.year()) % 100};
}

TimeOfDay MeterCore::Now() const
{
    const auto now = MeterTime();
    const hh_mm_ss time{floor<seconds>(now - floor<days>(now))};
    return {static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
            static_cast<int>(time.seconds().count())};
}

bool MeterCore::SetToday(int month, int day, int year)
{
    if (!IsCalendarDate({month, day, year})) {
        return false;
    }
    const year_month_day date{std::chrono::year{2000 + year},
                              std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    const auto now = MeterTime();
    const auto timeOfDay = now - floor<days>(now);
    // Only the date moves; the time of day carries over. The parameters hide the chrono types of
    // the same names, hence the full std::chrono names above.
    m_clockOffset = (sys_days{date} + timeOfDay) - m_clock();
    return true;
}

bool MeterCore::SetNow(int hours, int minutes, int seconds)
{
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) {
        return false;
    }
    // Counting from midnight of the meter's current day keeps a date set earlier.
    const auto midnight = floor<days>(MeterTime());
    const auto wanted = midnight + std::chrono::hours{hours} + std::chrono::minutes{minutes} +
                        std::chrono::seconds{seconds};
    m_clockOffset = wanted - m_clock();
    return true;
}

double MeterCore::SecondsRunning() const
{
    return duration<double>(m_clock() - m_start).count();
}

double MeterCore::RawPower() const
{
    return SourcePowerAt(m_source, m_state.workingWavelength);
}

double MeterCore::FullScale() const
{
    // Each gain step halves the full scale: a pga of 3 gives 2.0 / 8 = 0.25 W. The cap bounds the
    // shift.
    const int steps = std::min<int>(m_state.settings.pga, 15);
    return kFullScaleAtGainZero / static_cast<double>(1 << steps);
}

float MeterCore::OutputPower()
{
    const MeterSettings& s = m_state.settings;
    // One calibration entry covers 10 nm: 400 to 409 nm share entry 40. Wavelengths from 990 nm up
    // use entry 99.
    const std::size_t entry = std::min<std::size_t>(m_state.workingWavelength / 10u, 99u);
    const double temperature = HeadTemperature(SecondsRunning());
    // The order matters: the zero offset comes off before any scaling, the temperature factor is
    // neutral at 25 deg C, and powerTempOffset is added after the factors so that they do not
    // scale it. Noise comes last, up to 0.2 % of the corrected value.
    double power = (RawPower() - s.offset) * s.slope * m_state.wavelengthCal[entry];
    power *= 1.0 + s.powerTempSlope * (temperature - 25.0);
    power += s.powerTempOffset;
    power *= 1.0 + kNoiseFraction * m_noise.Next();
    return static_cast<float>(power);
}

float MeterCore::Irradiance()
{
    // Takes a fresh noisy power, so the result need not match an earlier OutputPower() exactly.
    return OutputPower() / ActiveArea();
}

float MeterCore::Temperature()
{
    const MeterSettings& s = m_state.settings;
    // The noise, up to 0.02 deg C, is added before the correction, so tempSlope scales it too.
    const double raw = HeadTemperature(SecondsRunning()) + 0.02 * m_noise.Next();
    return static_cast<float>(raw * s.tempSlope + s.tempOffset);
}

uint32_t MeterCore::AdCounts()
{
    const double fraction = RawPower() * (1.0 + kNoiseFraction * m_noise.Next()) / FullScale();
    // Clamping comes before the conversion, because a negative or too large double has no defined
    // unsigned value. Power above full scale reads as kAdFullScale.
    return static_cast<uint32_t>(std::clamp(fraction, 0.0, 1.0) * kAdFullScale);
}

float MeterCore::CustomAdapterArea() const
{
    // Dividing by 20 halves the diameter and turns mm into cm: 10 mm gives a radius of 0.5 cm and
    // an area of about 0.785 cm^2.
    const double radiusCm = m_state.settings.customAdapter / 20.0;  // diameter in mm
    return static_cast<float>(std::numbers::pi * radiusCm * radiusCm);
}

float MeterCore::ActiveArea() const
{
    // A diameter of zero means no custom guide; the fallback area keeps that zero out of the
    // irradiance division.
    return m_state.settings.customAdapter != 0 ? CustomAdapterArea() : kOpenApertureArea;
}

uint8_t MeterCore::UnitStatus() const
{
    uint8_t status = 0;
    if (m_state.headPresent) {
        status |= kStatusHeadPresent;
    }
    if (m_state.batteryLow) {
        status |= kStatusBatteryLow;
    }
    // Uses the power without noise, so asking for the status takes no draw from the generator. The
    // default source, 0.85 W at its peak, fits a pga of 1 (1.0 W) but is over range at 2 (0.5 W).
    if (RawPower() > FullScale()) {
        status |= kStatusOverRange;
    }
    if (m_state.dataLog.size() >= m_state.logCapacity) {
        status |= kStatusLogFull;
    }
    return status;
}

void MeterCore::Zero()
{
    // Takes the stray power straight from the source, not from a noisy reading, so OutputPower
    // then cancels it to float precision.
    m_state.settings.offset = static_cast<float>(m_source.strayPowerW);
    ++m_state.calibrationCount;
}

}  // namespace tavrin::sim
