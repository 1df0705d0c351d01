// A light meter as the host sees it on its serial line.
//
// The meter reads command frames (command text, its CRC-8 as two uppercase hex digits, a
// carriage return; only "Hex" also comes without check digits) and answers each with one
// reply line: reply text, CRC-8 of the text, a space, a carriage return. A frame whose check
// digits are wrong, a command it does not know or a value it cannot take is answered "Err".
// Asleep or switched off, it answers nothing. It knows nothing of the host's software.
#pragma once

#include "SimExport.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "LightModel.h"
#include "MeterCore.h"
#include "MeterState.h"

namespace tavrin::sim {

struct MeterSetup {
    MeterState state = FactoryState();
    LightSource source;
    WallClock clock;                 // the meter's time source; the system clock when empty
    uint64_t noiseSeed = 1;          // seed of the readings' noise
    std::size_t storedReadings = 3;  // readings already in the data log when switched on
};

// Longest line the meter takes (characters before the carriage return).
inline constexpr std::size_t kMaxCommandLine = 63;

class TAVRIN_SIM_API MeterEmulator {
public:
    explicit MeterEmulator(MeterSetup setup = {});

    // Takes bytes the host sent and returns what the meter sends back: one reply line per
    // completed frame, in order. A frame split over several calls is answered when its
    // carriage return arrives.
    std::string Receive(std::string_view bytes);

    // A break on the line: wakes a sleeping meter and drops a half-received frame.
    void Break();
    // The power key: switches the meter on (from "Off" or asleep).
    void PowerKey();

    MeterState& State() { return m_core.State(); }
    const MeterState& State() const { return m_core.State(); }
    MeterCore& Core() { return m_core; }
    LightSource& Source() { return m_core.Source(); }

private:
    // The reply line to one received line, or nothing.
    std::string AnswerLine(std::string_view line);
    std::string Execute(std::string_view commandText);

    MeterCore m_core;
    std::string m_line;       // characters of the frame being received
    bool m_overlong = false;  // the frame being received outgrew kMaxCommandLine
};

}  // namespace tavrin::sim
