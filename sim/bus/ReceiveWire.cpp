/*
 * Holds the bytes in one queue in sending order; a byte shows once its arrival time has come and
 * its gate is open. Counting, taking and purging work from the front and stop at the first byte
 * that does not show, so a held byte also holds back those behind it.
 */
#include "ReceiveWire.h"

namespace tavrin::sim {

void ReceiveWire::Send(std::string_view bytes, WireClock::time_point start,
                       WireClock::duration perByte, std::size_t piece)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Gates count on from the queries made so far: after 3 queries, 10 bytes in pieces of 4
        // get gates 3, 4 and 5, and the first piece needs no further query.
        const auto gate = m_statusQueries + (piece == 0 ? 0 : i / piece);
        const auto arrival = start + perByte * static_cast<long>(i + 1);
        m_bytes.push_back({bytes[i], arrival, gate});
    }
}

std::size_t ReceiveWire::Ready(WireClock::time_point now) const
{
    std::size_t count = 0;
    while (count < m_bytes.size() && Shows(m_bytes[count], now)) {
        ++count;
    }
    return count;
}

std::string ReceiveWire::Take(std::size_t count, WireClock::time_point now)
{
    std::string taken;
    while (taken.size() < count && !m_bytes.empty() && Shows(m_bytes.front(), now)) {
        taken += m_bytes.front().value;
        m_bytes.pop_front();
    }
    return taken;
}

void ReceiveWire::Purge(WireClock::time_point now)
{
    while (!m_bytes.empty() && Shows(m_bytes.front(), now)) {
        m_bytes.pop_front();
    }
}

std::size_t ReceiveWire::StatusQuery(WireClock::time_point now)
{
    // Counted before the gate opens, so a newly released piece is first reported by the next
    // query.
    const std::size_t ready = Ready(now);
    ++m_statusQueries;
    return ready;
}

std::optional<WireClock::time_point> ReceiveWire::NextArrival(WireClock::time_point now) const
{
    for (const WireByte& byte : m_bytes) {
        // No time can be given: only a status query lets this byte through.
        if (byte.gate > m_statusQueries) {
            return std::nullopt;
        }
        if (byte.arrival > now) {
            return byte.arrival;
        }
    }
    return std::nullopt;
}

WireClock::time_point ReceiveWire::LineFreeAt(WireClock::time_point now) const
{
    if (m_bytes.empty() || m_bytes.back().arrival < now) {
        return now;
    }
    return m_bytes.back().arrival;
}

}  // namespace tavrin::sim
