// The bytes on their way from a meter to the host, and when each one is there.
//
// On a paced wire a byte takes 10 bit times (start, 8 data, stop); one sent at `start` is in
// the adapter's receive queue after that time, the next one 10 bit times later, and so on.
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

class TAVRIN_SIM_API ReceiveWire {
public:
    // Queues bytes whose first one starts at `start`; perByte 0 makes them arrive at once.
    // With piece > 0 they come in pieces of that many bytes, one more per status query.
    void Send(std::string_view bytes, WireClock::time_point start, WireClock::duration perByte,
              std::size_t piece = 0);

    // Bytes in the receive queue now: arrived and not held by a gate, in order.
    std::size_t Ready(WireClock::time_point now) const;
    // Takes up to count ready bytes.
    std::string Take(std::size_t count, WireClock::time_point now);
    // Empties the receive queue; bytes still on their way are not touched.
    void Purge(WireClock::time_point now);
    void Clear() { m_bytes.clear(); }

    // A status query: the receive count it reports, after which the next gate opens.
    std::size_t StatusQuery(WireClock::time_point now);

    // When the next byte not yet arrived will arrive, unless it waits behind a gate.
    std::optional<WireClock::time_point> NextArrival(WireClock::time_point now) const;
    // When the last queued byte arrives (or now, when nothing is on its way).
    WireClock::time_point LineFreeAt(WireClock::time_point now) const;

private:
    struct WireByte {
        char value;
        WireClock::time_point arrival;
        uint64_t gate;  // status queries that must have happened before the byte shows
    };
    bool Shows(const WireByte& byte, WireClock::time_point now) const
    {
        return byte.arrival <= now && byte.gate <= m_statusQueries;
    }

    std::deque<WireByte> m_bytes;
    uint64_t m_statusQueries = 0;
};

}  // namespace tavrin::sim
