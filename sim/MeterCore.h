// The meter's inside as its command handlers see it: the remembered state, the meter's own
// clock, and the readings the head gives right now.
#pragma once

#include "SimExport.h"

#include <chrono>
#include <cstdint>
#include <functional>

#include "LightModel.h"
#include "MeterState.h"

namespace tavrin::sim {

// True for a date that exists (years 2000 to 2099).
TAVRIN_SIM_API bool IsCalendarDate(const MeterDate& date);

// Where the meter's time comes from; tests hand in a clock they move themselves.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

struct TimeOfDay {
    int hours = 0;    // 0 to 23
    int minutes = 0;  // 0 to 59
    int seconds = 0;  // 0 to 59
};

// Unit status bits of the "Sta?" reply.
inline constexpr uint8_t kStatusHeadPresent = 0x01;
inline constexpr uint8_t kStatusBatteryLow = 0x02;
inline constexpr uint8_t kStatusOverRange = 0x04;
inline constexpr uint8_t kStatusLogFull = 0x08;

// Full scale of the A/D converter [counts].
inline constexpr uint32_t kAdFullScale = 0xFFFFFF;

class TAVRIN_SIM_API MeterCore {
public:
    MeterCore(MeterState state, LightSource source, WallClock clock, uint64_t noiseSeed);

    MeterState& State() { return m_state; }
    const MeterState& State() const { return m_state; }
    LightSource& Source() { return m_source; }
    bool HexMode() const { return m_state.hexReplies; }

    // The meter's clock: the wall clock moved by whatever "RTD=" and "RTC=" set.
    MeterDate Today() const;
    TimeOfDay Now() const;
    // False (and nothing changed) for a date or time that does not exist.
    bool SetToday(int month, int day, int year);
    bool SetNow(int hours, int minutes, int seconds);

    // Readings, each with its own draw of noise.
    float OutputPower();  // [W], after zero, slope, wavelength factor and temperature
    float Irradiance();   // [W/cm^2]: output power over the active light-guide area
    float Temperature();  // head temperature after the sensor's offset and slope [deg C]
    uint32_t AdCounts();  // raw converter counts at the present amplifier gain
    float CustomAdapterArea() const;  // area of the custom light guide (CLD) [cm^2], 0 = none
    float ActiveArea() const;         // area that irradiance is taken over [cm^2]
    uint8_t UnitStatus() const;

    // "DoCal": the present stray reading becomes the zero offset.
    void Zero();

private:
    std::chrono::system_clock::time_point MeterTime() const;
    double RawPower() const;   // what the head receives, before any correction [W]
    double FullScale() const;  // power at A/D full scale for the present gain [W]
    double SecondsRunning() const;

    MeterState m_state;
    LightSource m_source;
    WallClock m_clock;
    Noise m_noise;
    std::chrono::system_clock::time_point m_start;        // when the meter was switched on
    std::chrono::system_clock::duration m_clockOffset{};  // meter time minus wall time
};

}  // namespace tavrin::sim
