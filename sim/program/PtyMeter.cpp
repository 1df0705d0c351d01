/*
 * Joins an emulated meter to a pseudo-terminal. Connect opens the master and a slave descriptor of
 * its own and makes the line raw; Serve then drains the master, hands the bytes to the emulator
 * and writes its replies back. Both descriptors are non-blocking, so Serve returns once nothing is
 * left to read. A negative m_master means disconnected.
 */
#include "PtyMeter.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace tavrin::sim {

bool PtyMeter::Connect()
{
    // Connecting again drops the former terminal first, so its two descriptors don't leak.
    Disconnect();
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0) {
        return false;
    }
    const char* name =
        grantpt(m_master) == 0 && unlockpt(m_master) == 0 ? ptsname(m_master) : nullptr;
    if (name == nullptr) {
        Disconnect();
        return false;
    }
    // ptsname returns a static buffer that a later call may overwrite, so the path is copied.
    m_devicePath = name;
    m_slaveKeptOpen = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slaveKeptOpen < 0) {
        Disconnect();
        return false;
    }
    // A fresh adapter: raw bytes (no echo, no line editing) at its power-on 9600 baud.
    termios settings{};
    if (tcgetattr(m_slaveKeptOpen, &settings) == 0) {
        cfmakeraw(&settings);
        cfsetispeed(&settings, B9600);
        cfsetospeed(&settings, B9600);
        tcsetattr(m_slaveKeptOpen, TCSANOW, &settings);
    }
    return true;
}

void PtyMeter::Disconnect()
{
    if (m_slaveKeptOpen >= 0) {
        close(m_slaveKeptOpen);
        m_slaveKeptOpen = -1;
    }
    if (m_master >= 0) {
        close(m_master);
        m_master = -1;
    }
    m_devicePath.clear();
}

bool PtyMeter::LineMatchesMeter() const
{
    termios settings{};
    // On Linux the master reports the slave's settings, so this sees what the host last set;
    // straight after Connect that is 9600 baud, which does not match.
    if (tcgetattr(m_master, &settings) != 0) {
        return false;
    }
    const bool eightBits = (settings.c_cflag & CSIZE) == CS8;
    const bool oneStop = (settings.c_cflag & CSTOPB) == 0;
    const bool noParity = (settings.c_cflag & PARENB) == 0;
    return cfgetospeed(&settings) == B19200 && eightBits && oneStop && noParity;
}

void PtyMeter::Serve()
{
    if (m_master < 0) {
        return;
    }
    char buffer[256];
    for (;;) {
        const ssize_t got = read(m_master, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        if (!LineMatchesMeter()) {
            continue;  // framing errors on the meter's side: nothing it can read
        }
        const std::string replies =
            m_meter.Receive(std::string_view(buffer, static_cast<std::size_t>(got)));
        std::size_t sent = 0;
        while (sent < replies.size()) {
            const ssize_t put = write(m_master, replies.data() + sent, replies.size() - sent);
            if (put <= 0) {
                return;  // the host's receive queue is full; the rest is lost, as on a wire
            }
            // A short write goes on from where it stopped: if 4 of 10 bytes went out, the next
            // starts at offset 4.
            sent += static_cast<std::size_t>(put);
        }
    }
}

}  // namespace tavrin::sim
