/*
 * Stands between the driver operations and the meter emulator: host bytes go to the meter, and its
 * replies come back over the wire with arrival times. Whether a write gets through depends on the
 * line settings, which power-up resets. Reply faults are applied line by line just before a reply
 * is queued, so replies already on the wire are not changed.
 */
#include "SimAdapter.h"

#include <algorithm>

#include "link/Crc8.h"
#include "sim/ReplyText.h"

namespace tavrin::sim {

namespace {

// Time the meter takes from the end of a frame to the start of its reply.
constexpr auto kTurnaround = std::chrono::milliseconds(1);

std::string WithWrongCheckDigits(const std::string& line)
{
    // A reply line is text, two check digits, one further character and a carriage return.
    if (line.size() < 4) {
        return line;
    }
    std::string wrong = line;
    const std::string_view text(line.data(), line.size() - 4);
    // The value is one more than the true one, and the cast wraps 0xFF to 0x00, so the two are
    // never equal.
    const CheckDigits digits = ToCheckDigits(static_cast<uint8_t>(Crc8(text) + 1));
    wrong[line.size() - 4] = digits.high;
    wrong[line.size() - 3] = digits.low;
    return wrong;
}

}  // namespace

WireClock::duration ByteTime()
{
    // Integer division gives 520 microseconds, a little under the exact 520.83.
    return std::chrono::duration_cast<WireClock::duration>(std::chrono::microseconds(10'000'000) /
                                                           kMeterBaudRate);
}

SimAdapter::SimAdapter(AdapterSetup setup)
    : m_eeprom(MakeEeprom(setup.vendorId, setup.productId, std::move(setup.manufacturer),
                          std::move(setup.manufacturerId), std::move(setup.description),
                          setup.serialNumber)),
      m_listedSerial(setup.serialNumber),
      m_meter(std::move(setup.meter))
{}

void SimAdapter::Enumerate()
{
    m_listedSerial = m_eeprom.serialNumber;
}

void SimAdapter::PowerUp()
{
    // The default rate is 9600, so writes do not reach the meter until the host has set 19200.
    m_line = LineSettings{};
    m_wire.Clear();
    m_meter.PowerKey();
}

void SimAdapter::SetBreak(bool on)
{
    // The meter is told of a break when it ends; releasing a line that is not in break does
    // nothing.
    if (m_line.breakOn && !on) {
        m_meter.Break();
    }
    m_line.breakOn = on;
}

void SimAdapter::AddReplyFault(ReplyFault fault, unsigned count, std::size_t piece)
{
    if (count > 0) {
        m_faults.push_back({fault, count, std::max<std::size_t>(piece, 1)});
    }
}

void SimAdapter::HostWrites(std::string_view bytes, WireClock::time_point now, bool paced)
{
    if (!m_line.MatchesMeter() || m_line.breakOn) {
        return;  // the meter sees framing errors, not characters
    }
    const std::string replies = m_meter.Receive(bytes);
    const auto perByte = paced ? ByteTime() : WireClock::duration::zero();
    // Replies start after the written bytes and the turnaround, but not before earlier replies are
    // through. Four paced bytes take 2080 microseconds, so on a free line the reply starts after
    // 3080.
    auto start = std::max(now + perByte * static_cast<long>(bytes.size()) +
                              (paced ? WireClock::duration(kTurnaround) : WireClock::duration{}),
                          m_wire.LineFreeAt(now));
    std::size_t begin = 0;
    while (begin < replies.size()) {
        // Without a carriage return, find gives npos and min picks the last byte, so a trailing
        // piece still becomes a line.
        const std::size_t end = std::min(replies.find('\r', begin), replies.size() - 1);
        QueueReply(replies.substr(begin, end + 1 - begin), start, perByte);
        begin = end + 1;
    }
}

void SimAdapter::QueueReply(std::string line, WireClock::time_point& start,
                            WireClock::duration perByte)
{
    std::size_t piece = 0;
    // All active faults act on the same line, in the order they were added, and each uses up one
    // count. After NoReply the line stays empty, since StartsWithE leaves an empty one alone.
    for (ActiveFault& active : m_faults) {
        if (active.remaining == 0) {
            continue;
        }
        if (active.remaining != kEveryTime) {
            --active.remaining;
        }
        switch (active.fault) {
            case ReplyFault::NoReply:
                line.clear();
                break;
            case ReplyFault::WrongCheckDigits:
                line = WithWrongCheckDigits(line);
                break;
            case ReplyFault::Split:
                piece = active.piece;
                break;
            case ReplyFault::StartsWithE:
                if (!line.empty()) {
                    line = FrameReply("Err");
                }
                break;
        }
    }
    std::erase_if(m_faults, [](const ActiveFault& active) { return active.remaining == 0; });
    if (line.empty()) {
        return;
    }
    m_wire.Send(line, start, perByte, piece);
    // Moves the caller's start on, so that the next line follows this one; a dropped line returns
    // earlier and takes up no time.
    start += perByte * static_cast<long>(line.size());
}

}  // namespace tavrin::sim
