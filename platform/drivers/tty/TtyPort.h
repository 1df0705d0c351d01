// One tty device node held by one driver handle: the termios and ioctl side of the backend.
//
// A port is held exclusively: an advisory lock on the node keeps out every other holder, in
// this process or another (the lock belongs to the open file, so two opens in one process
// exclude each other too), and the tty's exclusive mode turns away plain opens by other
// programs that do not take the lock. Results are driver statuses (0 is success); the port
// keeps the system call that failed and its errno, which the status cannot carry.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "link/FtDriver.h"

namespace tavrin {

class TtyPort {
public:
    // A system call that failed, and the errno it left.
    struct Failure {
        const char* call = nullptr;  // "open", "flock", "tcsetattr", ...; null: none failed
        int error = 0;
    };

    TtyPort() = default;
    ~TtyPort();
    TtyPort(const TtyPort&) = delete;
    TtyPort& operator=(const TtyPort&) = delete;

    // Opens the node without waiting and without making it a controlling terminal, takes the
    // port for this holder alone and puts the line into raw mode. Fails, touching nothing
    // further, when the node is not a character device or another holder has the port.
    FT_STATUS Open(const std::filesystem::path& node);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // False once the node at this path is gone or is no longer the device that was opened
    // (an adapter pulled out and another one given the same name).
    bool StillAt(const std::filesystem::path& node) const;

    FT_STATUS SetBaudRate(DWORD baudRate);
    // Takes the values the chip has, which the driver has checked (DriverPort.h).
    FT_STATUS SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity);
    FT_STATUS SetFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff);
    FT_STATUS Purge(DWORD mask);
    // Bytes received and not yet read: one ioctl, which fails once the line has hung up.
    FT_STATUS ReceiveCount(DWORD* rxBytes);
    // Both return once count bytes have moved or the time-out has passed (a time-out of 0
    // tries once without waiting); *moved tells how many did, also on failure.
    FT_STATUS Read(void* buffer, DWORD count, std::chrono::milliseconds timeout, DWORD* moved);
    FT_STATUS Write(const void* buffer, DWORD count, std::chrono::milliseconds timeout,
                    DWORD* moved);
    FT_STATUS SetBreak(bool on);

    // The failure behind the last operation's status; empty when that operation failed
    // without a system call failing (an invalid argument, a line that hung up) or succeeded.
    const Failure& LastFailure() const { return m_failure; }
    void ForgetFailure() { m_failure = {}; }

private:
    // Keeps errno for the call that just failed; returns status.
    FT_STATUS Failed(const char* call, FT_STATUS status);

    int m_fd = -1;  // open node, -1 when the port is not held
    Failure m_failure;
};

}  // namespace tavrin
