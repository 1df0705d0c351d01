// Everything a meter remembers: its identity and service data, its settings, its tables and
// its data log. Plain data; the emulator's command handlers read and change it.
#pragma once

#include "SimExport.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavrin::sim {

// A calendar date as the meter shows it: month/day/two-digit year.
struct MeterDate {
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31, valid for the month
    int year = 0;   // 0 to 99, meaning 2000 to 2099
};

// One reading kept in the data log; sent back whole by "Dat?".
struct StoredReading {
    uint16_t number = 0;      // 1-based position in the log
    uint16_t wavelength = 0;  // working wavelength when logged [nm]
    uint16_t packedDate = 0;  // (year << 9) | (month << 5) | day
    float power = 0.0f;       // output power [W]
    float irradiance = 0.0f;  // irradiance [W/cm^2]
    uint8_t channel = 0;      // input channel in use
};

enum class PowerState {
    On,
    Asleep,  // after "Sleep": ignores the line until a break wakes it
    Off,     // after "Off": ignores the line until switched on again (power key or re-plug)
};

// The meter's settings that "Def" restores.
struct MeterSettings {
    uint16_t mode = 0;                // display mode: 0 power, 1 irradiance, 2 relative
    uint8_t contrast = 32;            // LCD contrast, 0 to 255
    uint8_t inputChannel = 1;         // detector input in use, 0 to 99
    uint8_t customAdapter = 0;        // CLD: custom light-guide adapter diameter [mm], 0 = none
    uint8_t pga = 1;                  // amplifier gain step, 0 to 99; full scale halves per step
    uint8_t gainControlState = 1;     // 1 = automatic gain, 0 = fixed at gainControlLevel
    uint8_t gainControlLevel = 0;     // fixed gain level, 0 to 99
    uint8_t calibrationMode = 0;      // 0 = measuring, other values select calibration steps
    float offset = 0.0f;              // transfer offset [A/D counts], set by "DoCal"
    float slope = 1.0f;               // transfer slope (dimensionless correction)
    float irradianceSetPoint = 0.0f;  // alarm threshold [W/cm^2]
    float reference = 1.0f;           // reference for relative readings [W]
    float tempOffset = 0.0f;          // TMO: temperature sensor offset [deg C]
    float tempSlope = 1.0f;           // TMS: temperature sensor slope
    float powerTempOffset = 0.0f;     // TPO: power correction offset [W]
    float powerTempSlope = 0.0f;      // TPS: power correction per deg C away from 25 [1/deg C]
};

struct MeterState {
    // Identity and service data.
    std::string identity = "QX7300 Meter v1.25";  // "Who?" text, at most 20 characters
    uint16_t serialNumber = 42;                   // the meter's own serial number, 0 to 9999
    uint16_t headSerialNumber = 1001;             // serial number of the measuring head
    MeterDate calDueDate{6, 30, 27};              // calibration due
    MeterDate oprCalDueDate{12, 31, 27};          // OPR calibration due
    std::string servicePassword = "NORVANE7300";  // 11 characters, "Psw="
    bool serviceUnlocked = false;                 // a correct "Psw=" was received

    // Wavelengths [nm]: the five LED options and the one the meter works at.
    std::array<uint16_t, 5> wavelengthOptions{365, 385, 405, 450, 470};
    uint16_t workingWavelength = 405;

    // Calibration tables: one factor per 10 nm step (entry = wavelength / 10) and the
    // hardware gain of each (range, stage) pair.
    std::array<float, 100> wavelengthCal{};
    std::array<std::array<float, 10>, 10> hardwareGain{};

    MeterSettings settings;
    MeterSettings defaults;  // what "Def" restores

    bool hexReplies = true;   // numbers in replies as "=x" and hex digits, else bare decimal
    uint8_t keysPressed = 0;  // bit per front-panel key held
    bool batteryLow = false;  // unit status bit 1
    bool headPresent = true;  // a head answers on the 1-Wire bus
    std::array<uint8_t, 4> headRom{0x2D, 0x5A, 0x13, 0x07};  // family, CRC, ID bytes of the head
    unsigned saveCount = 0;                                  // times "Save" stored the settings
    unsigned calibrationCount = 0;                           // times "DoCal" ran
    // The traffic the meter has had: every line it answered ("Err" included), and each
    // command it knew, by name and shape ("Pwr?", "Fav=", "Save").
    unsigned linesAnswered = 0;
    std::map<std::string, unsigned> commandsHeard;

    std::vector<StoredReading> dataLog;
    std::size_t logCursor = 0;      // index of the reading "Dat?" sends next
    std::size_t logCapacity = 500;  // readings the log can hold

    PowerState power = PowerState::On;
};

// A meter fresh from the factory: unity calibration tables, a gain table of decades.
TAVRIN_SIM_API MeterState FactoryState();

}  // namespace tavrin::sim
