// One emulated meter on a pseudo-terminal: the host opens the terminal's device node as it
// would open a USB-serial adapter's tty, and the meter answers on the other side.
#pragma once

#include <string>

#include "sim/MeterEmulator.h"

namespace tavrin::sim {

class PtyMeter {
public:
    explicit PtyMeter(MeterSetup setup) : m_meter(std::move(setup)) {}
    PtyMeter(const PtyMeter&) = delete;
    PtyMeter& operator=(const PtyMeter&) = delete;
    ~PtyMeter() { Disconnect(); }

    // Makes a new pseudo-terminal for the meter; its node's path is then DevicePath().
    bool Connect();
    // Closes the terminal: a host that holds it open sees it hang up, as when a USB adapter is
    // pulled out. The meter keeps its state.
    void Disconnect();
    bool Connected() const { return m_master >= 0; }
    const std::string& DevicePath() const { return m_devicePath; }
    int Descriptor() const { return m_master; }

    // Reads what the host wrote and writes the meter's replies back. The meter hears only
    // what the host sends at its line settings (19200 baud, 8 data bits, 1 stop bit, no
    // parity), as with the real serial line.
    void Serve();

    MeterEmulator& Meter() { return m_meter; }

private:
    bool LineMatchesMeter() const;

    MeterEmulator m_meter;
    int m_master = -1;
    int m_slaveKeptOpen = -1;  // keeps the terminal from reporting a hang-up between hosts
    std::string m_devicePath;
};

}  // namespace tavrin::sim
