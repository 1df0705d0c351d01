/*
 * Drives one tty device node as a raw byte line held by a single owner. Open takes the lock and
 * sets raw mode; the other line operations use the descriptor without checking it, so they need an
 * open port. Read and Write try the system call first and wait in poll only when it would block,
 * up to one deadline for the whole call. ReceiveCount has to read bytes to count them, so it parks
 * them in m_fetched, from which Read serves first and which Purge and Close empty. Failing system
 * calls are noted with their errno through Failed.
 */
#include "drivers/tty/TtyPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace tavrin {

namespace {

struct BaudEntry {
    DWORD rate;
    speed_t speed;
};

// The rates the port accepts. The B constants are codes for termios, not rates to calculate with,
// so a rate without a row here is refused by SetBaudRate.
constexpr BaudEntry kBaudRates[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, rounded up so that a wait never ends early.
int MillisecondsLeft(Clock::time_point deadline)
{
    // With 0.2 ms left this gives 1; truncation would give 0, which WaitReady takes as time up.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for the node to become ready; false when the time is up or the line hung up
// without anything left to read.
bool WaitReady(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        // Worked out anew on each round, so signals that interrupt poll cannot stretch the wait
        // beyond the deadline. A time-out of 0 gives 0 here and returns without polling.
        const int timeoutMs = MillisecondsLeft(deadline);
        if (timeoutMs == 0)
            return false;
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        // After a hang-up the next read or write reports it.
        return true;
    }
}

// TCSANOW applies the change at once, without waiting for queued output to drain. On failure errno
// is left for the caller to pass on through Failed.
FT_STATUS ApplyAttributes(int fd, const termios& attributes)
{
    return tcsetattr(fd, TCSANOW, &attributes) == 0 ? FT_OK : FT_IO_ERROR;
}

// The first of the calls that take a freshly opened node for this holder alone that fails.
const char* FailedExclusiveCall(int fd, termios& attributes)
{
    // The lock comes first, before the tty's state is changed, and LOCK_NB makes a second holder
    // fail instead of wait. It belongs to the open file, so it also keeps out a second handle in
    // the same process. It binds only programs that take it too; TIOCEXCL below makes further
    // ordinary opens fail for others as well, but does nothing about descriptors that are already
    // open.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return "flock";
    if (!isatty(fd))
        return "isatty";
    if (ioctl(fd, TIOCEXCL) != 0)
        return "ioctl TIOCEXCL";
    if (tcgetattr(fd, &attributes) != 0)
        return "tcgetattr";
    return nullptr;
}

}  // namespace

TtyPort::~TtyPort()
{
    Close();
}

// Reads errno, so it must run right after the failing call, before close or another call can
// change it.
FT_STATUS TtyPort::Failed(const char* call, FT_STATUS status)
{
    m_failure = {call, errno};
    return status;
}

FT_STATUS TtyPort::Open(const std::filesystem::path& node)
{
    // An open port is kept as it is, without a look at whether node names the same device.
    if (IsOpen())
        return FT_OK;
    struct stat info {};
    if (stat(node.c_str(), &info) != 0)
        return Failed("stat", FT_DEVICE_NOT_FOUND);
    // Checked before opening, so that a regular file or a pipe under this name is never opened. No
    // system call failed here, so no failure is noted.
    if (!S_ISCHR(info.st_mode))
        return FT_DEVICE_NOT_OPENED;

    // O_NONBLOCK keeps open from waiting for a carrier and makes idle reads and full writes return
    // EAGAIN, on which the loops below depend. O_NOCTTY keeps the line from becoming the process's
    // controlling terminal. O_CLOEXEC keeps the descriptor out of programs the process starts,
    // where a copy would hold the lock on after Close.
    const int fd = open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Failed("open", errno == ENOENT ? FT_DEVICE_NOT_FOUND : FT_DEVICE_NOT_OPENED);
    termios attributes{};
    if (const char* call = FailedExclusiveCall(fd, attributes)) {
        const FT_STATUS status = Failed(call, FT_DEVICE_NOT_OPENED);  // before close moves errno
        close(fd);
        return status;
    }
    // Raw bytes both ways: no line editing, no echo, no translation of CR or LF, no signals.
    attributes.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    attributes.c_oflag &= ~OPOST;
    attributes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CLOCAL ignores the modem status lines, so a missing carrier does not block or end the
    // connection; CREAD turns the receiver on.
    attributes.c_cflag |= CLOCAL | CREAD;
    // With one byte wanted, a non-blocking read reports "nothing yet" as EAGAIN and keeps a
    // return of 0 for a line that has hung up.
    attributes.c_cc[VMIN] = 1;
    attributes.c_cc[VTIME] = 0;
    if (ApplyAttributes(fd, attributes) != FT_OK) {
        const FT_STATUS status = Failed("tcsetattr", FT_DEVICE_NOT_OPENED);
        ioctl(fd, TIOCNXCL);
        close(fd);
        return status;
    }
    // Set only once every step has succeeded, so a failed Open leaves the port closed.
    m_fd = fd;
    return FT_OK;
}

void TtyPort::Close()
{
    if (!IsOpen())
        return;
    // The exclusive mark sits on the tty, not on this descriptor, so it is lifted while the
    // descriptor can still reach it.
    ioctl(m_fd, TIOCNXCL);
    close(m_fd);  // also drops the lock
    m_fd = -1;
    // Bytes fetched from the old line must not be handed out after a reopen.
    m_fetchedFrom = m_fetchedTo = 0;
}

bool TtyPort::StillAt(const std::filesystem::path& node) const
{
    struct stat atPath {};
    struct stat held {};
    if (stat(node.c_str(), &atPath) != 0 || fstat(m_fd, &held) != 0)
        return false;
    // Device numbers are compared because a path can be created anew for another device while the
    // old descriptor stays open. st_rdev has a meaning only for device nodes, hence the type
    // check.
    return S_ISCHR(atPath.st_mode) && atPath.st_rdev == held.st_rdev;
}

FT_STATUS TtyPort::SetBaudRate(DWORD baudRate)
{
    // Looked up before the line is touched, so an unknown rate changes nothing.
    const auto entry = std::find_if(std::begin(kBaudRates), std::end(kBaudRates),
                                    [baudRate](const BaudEntry& e) { return e.rate == baudRate; });
    if (entry == std::end(kBaudRates))
        return FT_INVALID_BAUD_RATE;
    termios attributes{};
    if (tcgetattr(m_fd, &attributes) != 0)
        return Failed("tcgetattr", FT_IO_ERROR);
    if (cfsetispeed(&attributes, entry->speed) != 0 || cfsetospeed(&attributes, entry->speed) != 0)
        return FT_INVALID_BAUD_RATE;
    if (ApplyAttributes(m_fd, attributes) != FT_OK)
        return Failed("tcsetattr", FT_IO_ERROR);
    return FT_OK;
}

FT_STATUS TtyPort::SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity)
{
    termios attributes{};
    if (tcgetattr(m_fd, &attributes) != 0)
        return Failed("tcgetattr", FT_IO_ERROR);
    // All framing bits are cleared first, since the settings are read back from the kernel and
    // would otherwise keep parts of the previous format.
    attributes.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    // A word length other than FT_BITS_8 selects seven bits, and a stop bit value other than
    // FT_STOP_BITS_2 leaves one stop bit.
    attributes.c_cflag |= wordLength == FT_BITS_8 ? CS8 : CS7;
    if (stopBits == FT_STOP_BITS_2)
        attributes.c_cflag |= CSTOPB;
    if (parity != FT_PARITY_NONE)
        attributes.c_cflag |= PARENB;  // even parity: PARENB alone
    // With CMSPAR the parity bit is constant and PARODD picks its value: mark is PARENB, PARODD
    // and CMSPAR, space is PARENB and CMSPAR.
    if (parity == FT_PARITY_ODD || parity == FT_PARITY_MARK)
        attributes.c_cflag |= PARODD;
    if (parity == FT_PARITY_MARK || parity == FT_PARITY_SPACE)
        attributes.c_cflag |= CMSPAR;
    if (ApplyAttributes(m_fd, attributes) != FT_OK)
        return Failed("tcsetattr", FT_IO_ERROR);
    return FT_OK;
}

FT_STATUS TtyPort::SetFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff)
{
    if (flowControl != FT_FLOW_NONE && flowControl != FT_FLOW_RTS_CTS &&
        flowControl != FT_FLOW_XON_XOFF)
        return FT_INVALID_PARAMETER;
    termios attributes{};
    if (tcgetattr(m_fd, &attributes) != 0)
        return Failed("tcgetattr", FT_IO_ERROR);
    // Both kinds of flow control are switched off first, so a change from one to the other never
    // leaves the two active together.
    attributes.c_cflag &= ~CRTSCTS;
    attributes.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (flowControl == FT_FLOW_RTS_CTS)
        attributes.c_cflag |= CRTSCTS;
    if (flowControl == FT_FLOW_XON_XOFF) {
        attributes.c_iflag |= IXON | IXOFF;
        attributes.c_cc[VSTART] = static_cast<cc_t>(xon);
        attributes.c_cc[VSTOP] = static_cast<cc_t>(xoff);
    }
    if (ApplyAttributes(m_fd, attributes) != FT_OK)
        return Failed("tcsetattr", FT_IO_ERROR);
    return FT_OK;
}

FT_STATUS TtyPort::Purge(DWORD mask)
{
    const bool rx = (mask & FT_PURGE_RX) != 0;
    const bool tx = (mask & FT_PURGE_TX) != 0;
    if (!rx && !tx)
        return FT_OK;
    const int queue = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
    // The kernel's flush cannot reach bytes that ReceiveCount has already fetched; left here, they
    // would appear in the next Read as if they had arrived after the purge.
    if (rx)
        m_fetchedFrom = m_fetchedTo = 0;
    return tcflush(m_fd, queue) == 0 ? FT_OK : Failed("tcflush", FT_IO_ERROR);
}

FT_STATUS TtyPort::ReceiveCount(DWORD* rxBytes)
{
    // New bytes are appended behind the fetched ones, so the space in front is regained only when
    // all have been taken. With 10 fetched and 4 taken, the count is 6 and the next read writes at
    // offset 10.
    if (m_fetchedFrom == m_fetchedTo)
        m_fetchedFrom = m_fetchedTo = 0;
    for (;;) {
        // A buffer filled to its end is not read into further; the count then covers only what it
        // holds, and more may wait in the kernel.
        if (m_fetchedTo == m_fetched.size())
            break;
        const ssize_t n =
            read(m_fd, m_fetched.data() + m_fetchedTo, m_fetched.size() - m_fetchedTo);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0) {
            m_fetchedTo += static_cast<std::size_t>(n);
            break;
        }
        // An error met while fetched bytes remain is not reported yet; it shows in a later call,
        // once Read has taken them.
        if (m_fetchedFrom != m_fetchedTo)
            break;  // the line hung up or failed: what came before is still handed out
        if (n == 0) {
            errno = EIO;  // a read at the end of a hung-up line
            return Failed("read", FT_IO_ERROR);
        }
        // EAGAIN means only that nothing has arrived, so the count is 0 and the status FT_OK.
        if (errno != EAGAIN)
            return Failed("read", FT_IO_ERROR);
        break;
    }
    *rxBytes = static_cast<DWORD>(m_fetchedTo - m_fetchedFrom);
    return FT_OK;
}

DWORD TtyPort::TakeFetched(unsigned char* into, DWORD count)
{
    // Hands out at most what is there and never touches the line, so an empty buffer gives 0.
    const auto taken = std::min<std::size_t>(count, m_fetchedTo - m_fetchedFrom);
    std::copy_n(m_fetched.begin() + static_cast<std::ptrdiff_t>(m_fetchedFrom), taken, into);
    m_fetchedFrom += taken;
    return static_cast<DWORD>(taken);
}

FT_STATUS TtyPort::Read(void* buffer, DWORD count, std::chrono::milliseconds timeout, DWORD* moved)
{
    // One deadline covers the whole call: if 40 of 100 bytes arrive after 200 ms of a 1000 ms
    // time-out, the other 60 have 800 ms left.
    const auto deadline = Clock::now() + timeout;
    auto* bytes = static_cast<unsigned char*>(buffer);
    // Fetched bytes are older than those in the kernel, so they go first to keep the order of
    // arrival.
    DWORD done = TakeFetched(bytes, count);
    FT_STATUS status = FT_OK;
    while (done < count) {
        const ssize_t n = read(m_fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {  // hung up: the adapter is gone
            status = FT_IO_ERROR;
            break;
        }
        if (errno != EAGAIN) {
            status = Failed("read", FT_IO_ERROR);
            break;
        }
        // Running out of time is not an error: the status stays FT_OK, and a moved count below
        // count tells the caller. The count is also set after a failure, so bytes received before
        // it are not lost.
        if (!WaitReady(m_fd, POLLIN, deadline))
            break;
    }
    *moved = done;
    return status;
}

FT_STATUS TtyPort::Write(const void* buffer, DWORD count, std::chrono::milliseconds timeout,
                         DWORD* moved)
{
    const auto deadline = Clock::now() + timeout;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    DWORD done = 0;
    FT_STATUS status = FT_OK;
    while (done < count) {
        // A write may take only part of the bytes; the loop goes on from there, and waits for room
        // when the kernel's queue is full.
        const ssize_t n = write(m_fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            status = Failed("write", FT_IO_ERROR);
            break;
        }
        if (!WaitReady(m_fd, POLLOUT, deadline))
            break;
    }
    *moved = done;
    return status;
}

FT_STATUS TtyPort::SetBreak(bool on)
{
    // The break condition lasts until it is switched off by a second call; nothing here times it.
    return ioctl(m_fd, on ? TIOCSBRK : TIOCCBRK) == 0
               ? FT_OK
               : Failed(on ? "ioctl TIOCSBRK" : "ioctl TIOCCBRK", FT_IO_ERROR);
}

void TtyPort::RequestLowLatency()
{
    serial_struct settings{};
    // Left alone when the driver does not offer these settings or the flag is already set.
    // Failures are not noted, since the port works without it.
    if (ioctl(m_fd, TIOCGSERIAL, &settings) != 0 || (settings.flags & ASYNC_LOW_LATENCY) != 0) {
        return;
    }
    settings.flags |= ASYNC_LOW_LATENCY;
    ioctl(m_fd, TIOCSSERIAL, &settings);
}

}  // namespace tavrin
