// One tty device node held by one driver handle: the termios and ioctl side of the backend.
//
// A port is held exclusively: an advisory lock on the node keeps out every other holder, in
// this process or another (the lock belongs to the open file, so two opens in one process
// exclude each other too), and the tty's exclusive mode turns away plain opens by other
// programs that do not take the lock. Results are driver statuses (0 is success); the port
// keeps the system call that failed and its errno, which the status cannot carry.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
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
    // Bytes received and not yet read. It reads what the line holds, without waiting, into the
    // port's own buffer (up to kReadAhead bytes), which the next Read hands out first: so a
    // poll that finds a reply has already fetched it, in the one system call a count would
    // cost. Fails once the line has hung up and nothing fetched is left.
    FT_STATUS ReceiveCount(DWORD* rxBytes);
    // Both return once count bytes have moved or the time-out has passed (a time-out of 0
    // tries once without waiting); *moved tells how many did, also on failure.
    FT_STATUS Read(void* buffer, DWORD count, std::chrono::milliseconds timeout, DWORD* moved);
    FT_STATUS Write(const void* buffer, DWORD count, std::chrono::milliseconds timeout,
                    DWORD* moved);
    FT_STATUS SetBreak(bool on);
    // Asks the kernel's serial driver for low latency on the port, which ftdi_sio turns into a
    // 1 ms latency timer on the adapter's chip. A port whose driver has no such setting (a
    // pseudo-terminal refuses the request) works as before, so this never fails.
    void RequestLowLatency();

    // The failure behind the last operation's status; empty when that operation failed
    // without a system call failing (an invalid argument, a line that hung up) or succeeded.
    const Failure& LastFailure() const { return m_failure; }
    void ForgetFailure() { m_failure = {}; }

private:
    // Keeps errno for the call that just failed; returns status.
    FT_STATUS Failed(const char* call, FT_STATUS status);

    // Hands out fetched bytes first; returns how many went.
    DWORD TakeFetched(unsigned char* into, DWORD count);

    static constexpr std::size_t kReadAhead = 256;

    int m_fd = -1;  // open node, -1 when the port is not held
    Failure m_failure;
    // Received and fetched by ReceiveCount, not yet read: m_fetched[m_fetchedFrom, m_fetchedTo).
    std::array<unsigned char, kReadAhead> m_fetched{};
    std::size_t m_fetchedFrom = 0;
    std::size_t m_fetchedTo = 0;
};

}  // namespace tavrin
