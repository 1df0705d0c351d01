#include "ReceiveWire.h"

#include <algorithm>

namespace tavrin::sim {

void ReceiveWire::Send(std::string_view bytes, WireClock::time_point start,
                       WireClock::duration perByte, std::size_t piece, const ChipHold* hold)
{
    m_held = std::min(m_held, m_bytes.size());  // a purge may have taken held bytes
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto gate = m_statusQueries + (piece == 0 ? 0 : i / piece);
        const auto arrival = start + perByte * static_cast<long>(i + 1);
        if (hold == nullptr) {
            m_bytes.push_back({bytes[i], arrival, arrival, gate});
            continue;
        }
        if (m_held > 0 && arrival >= m_timerRunsOut) {
            m_held = 0;  // the timer ran out before this byte came: those went on then
        }
        if (m_held == 0) {
            m_timerRunsOut = arrival + std::chrono::milliseconds(hold->latencyTimerMs);
        }
        m_bytes.push_back({bytes[i], arrival, m_timerRunsOut, gate});
        ++m_held;
        if ((hold->eventCharEnabled && bytes[i] == hold->eventChar) ||
            m_held == ChipHold::kPacketData) {
            HandOnHeld(arrival);
        }
    }
}

void ReceiveWire::HandOnHeld(WireClock::time_point when)
{
    for (auto byte = m_bytes.end() - static_cast<std::ptrdiff_t>(m_held); byte != m_bytes.end();
         ++byte) {
        byte->release = when;
    }
    m_held = 0;
}

std::size_t ReceiveWire::Ready(WireClock::time_point now) const
{
    std::size_t count = 0;
    while (count < m_bytes.size() && Shows(m_bytes[count], now)) {
        ++count;
    }
    return count;
}

std::size_t ReceiveWire::Held(WireClock::time_point now) const
{
    return static_cast<std::size_t>(
        std::count_if(m_bytes.begin(), m_bytes.end(),
                      [&](const auto& b) { return b.arrival <= now && b.release > now; }));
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
    const std::size_t ready = Ready(now);
    ++m_statusQueries;
    return ready;
}

std::optional<WireClock::time_point> ReceiveWire::NextArrival(WireClock::time_point now) const
{
    for (const WireByte& byte : m_bytes) {
        if (byte.gate > m_statusQueries) {
            return std::nullopt;
        }
        if (byte.release > now) {
            return byte.release;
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
