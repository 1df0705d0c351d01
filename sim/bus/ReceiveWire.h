// The bytes on their way from a meter to the host, and when each one is there.
//
// On a paced wire a byte takes 10 bit times (start, 8 data, stop); one sent at `start` is in
// the adapter's chip after that time, the next one 10 bit times later, and so on. The chip
// holds what it receives and hands it on to the host's receive queue only when 62 bytes wait,
// when its latency timer runs out (counted from the first byte it holds) or when its event
// character arrives, if one is enabled (ChipHold). Bytes sent without a hold go on as they
// arrive.
// A byte may also wait behind a gate: gate g opens at the host's g-th status query, which is
// how a reply is made to arrive in pieces over several reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "sim/SimExport.h"

namespace tavrin::sim {

using WireClock = std::chrono::steady_clock;

// What makes the adapter's chip hand on what it holds. From power-on: a 16 ms timer and no
// event character.
struct ChipHold {
    static constexpr std::size_t kPacketData = 62;  // bytes that go on at once, in one packet

    uint8_t latencyTimerMs = 16;
    bool eventCharEnabled = false;
    char eventChar = 0;
};

class TAVRIN_SIM_API ReceiveWire {
public:
    // Queues bytes whose first one starts at `start`; perByte 0 makes them arrive at once.
    // With piece > 0 they come in pieces of that many bytes, one more per status query. With a
    // hold the chip keeps them as it says.
    void Send(std::string_view bytes, WireClock::time_point start, WireClock::duration perByte,
              std::size_t piece = 0, const ChipHold* hold = nullptr);

    // Bytes in the receive queue now: arrived and not held by a gate, in order.
    std::size_t Ready(WireClock::time_point now) const;
    // Bytes in the adapter's chip now that it has not handed on yet (ChipHold).
    std::size_t Held(WireClock::time_point now) const;
    // Takes up to count ready bytes.
    std::string Take(std::size_t count, WireClock::time_point now);
    // Empties the receive queue; bytes still on their way are not touched.
    void Purge(WireClock::time_point now);
    void Clear()
    {
        m_bytes.clear();
        m_held = 0;
    }

    // A status query: the receive count it reports, after which the next gate opens.
    std::size_t StatusQuery(WireClock::time_point now);

    // When the next byte not yet in the receive queue will be there, unless it waits behind a
    // gate.
    std::optional<WireClock::time_point> NextArrival(WireClock::time_point now) const;
    // When the last queued byte arrives (or now, when nothing is on its way).
    WireClock::time_point LineFreeAt(WireClock::time_point now) const;

private:
    struct WireByte {
        char value;
        WireClock::time_point arrival;  // in the adapter's chip
        WireClock::time_point release;  // handed on to the host's receive queue
        uint64_t gate;  // status queries that must have happened before the byte shows
    };
    bool Shows(const WireByte& byte, WireClock::time_point now) const
    {
        return byte.release <= now && byte.gate <= m_statusQueries;
    }
    // The chip hands on the bytes it holds, the last `m_held` ones queued, at `when`.
    void HandOnHeld(WireClock::time_point when);

    std::deque<WireByte> m_bytes;
    uint64_t m_statusQueries = 0;
    std::size_t m_held = 0;                // bytes the chip still holds, at the queue's end
    WireClock::time_point m_timerRunsOut;  // when the chip's latency timer hands them on
};

}  // namespace tavrin::sim
