/*
 * Exchanges one command and one float reply with a meter over a raw, non-blocking tty. The
 * constructor opens and sets up the node, and queries make sense only once Ready() is true. Each
 * query runs Send, ReadLine and Decode in that order over the shared line buffer, and a failure in
 * any of them comes out as NaN.
 */
#include "PlainLine.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>

#include "link/Crc8.h"

namespace tavrin {

namespace {
constexpr int kReplyWaitMs = 1000;
constexpr int kMostPolls = 1000;
}  // namespace

PlainLine::PlainLine(const std::string& node)
    : m_fd(open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK))
{
    termios settings{};
    if (m_fd < 0 || tcgetattr(m_fd, &settings) != 0) {
        return;
    }
    // Raw mode also stops the tty turning a received carriage return into a newline, which would
    // hide the end of the reply from ReadLine.
    cfmakeraw(&settings);
    cfsetispeed(&settings, B19200);
    cfsetospeed(&settings, B19200);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    // The flush drops bytes left from before the set-up, so they cannot be taken for part of the
    // first reply.
    m_ready = tcsetattr(m_fd, TCSANOW, &settings) == 0 && tcflush(m_fd, TCIOFLUSH) == 0;
}

PlainLine::~PlainLine()
{
    if (m_fd >= 0) {
        close(m_fd);
    }
}

float PlainLine::Query(std::string_view command)
{
    return Send(command) && ReadLine(std::chrono::microseconds::zero())
               ? Decode()
               : std::numeric_limits<float>::quiet_NaN();
}

float PlainLine::QueryPolledEvery(std::string_view command, std::chrono::microseconds interval)
{
    return Send(command) && ReadLine(interval) ? Decode() : std::numeric_limits<float>::quiet_NaN();
}

bool PlainLine::Send(std::string_view command)
{
    std::string frame(command);
    const CheckDigits digits = ToCheckDigits(Crc8(command));
    frame += digits.high;
    frame += digits.low;
    frame += '\r';
    // Forgets the previous reply, whose final carriage return would otherwise end ReadLine at
    // once.
    m_length = 0;
    return write(m_fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
}

bool PlainLine::ReadLine(std::chrono::microseconds interval)
{
    // Only the last byte received is tested, and the length check keeps the index valid while the
    // buffer is empty. The round limit also bounds reads that bring nothing.
    for (int polls = 0; m_length == 0 || m_line[m_length - 1] != '\r'; ++polls) {
        if (m_length == sizeof m_line || polls == kMostPolls) {
            return false;
        }
        if (interval.count() > 0) {
            std::this_thread::sleep_for(interval);
        } else {
            // The timeout applies to each wait, not to the whole reply.
            pollfd entry{m_fd, POLLIN, 0};
            if (poll(&entry, 1, kReplyWaitMs) <= 0) {
                return false;
            }
        }
        const ssize_t got = read(m_fd, m_line + m_length, sizeof m_line - m_length);
        if (got > 0) {
            m_length += static_cast<std::size_t>(got);
        }
    }
    return true;
}

// "Pwr=x" with eight hex digits of the float's bits, two check digits, a space, CR.
float PlainLine::Decode() const
{
    constexpr std::size_t kTextLength = 13;
    const std::string_view line(m_line, m_length);
    // 5 characters of prefix and 8 of hex make 13; two check digits, a space and the carriage
    // return make 17.
    if (line.size() != kTextLength + 4 || line.substr(0, 5) != "Pwr=x") {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const CheckDigits digits = ToCheckDigits(Crc8(line.substr(0, kTextLength)));
    if (line[kTextLength] != digits.high || line[kTextLength + 1] != digits.low) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    uint32_t bits = 0;
    for (char c : line.substr(5, 8)) {
        const int nibble = c >= '0' && c <= '9'   ? c - '0'
                           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
        if (nibble < 0) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        // The most significant digit comes first: "3F800000" becomes 0x3F800000, which is 1.0f.
        bits = bits << 4 | static_cast<uint32_t>(nibble);
    }
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace tavrin
