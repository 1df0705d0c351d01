// A lock that callers get in the order they asked for it.
//
// A plain mutex lets the thread that has just released it take it again before a waiting
// thread wakes up. A host whose worker thread calls synchronous exports back to back (a data
// log download: two exchanges of at least 100 ms per reading) could then keep its polling
// thread, and its window, out for minutes. Here each caller waits at most for the calls that
// were already waiting when it came. Uncontended, it costs two short mutex sections.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tavrin::api {

class TurnLock {
public:
    void lock()
    {
        std::unique_lock guard(m_mutex);
        const uint64_t ticket = m_nextTicket++;
        if (ticket != m_serving) {
            ++m_waiting;
            m_turn.wait(guard, [&] { return m_serving == ticket; });
            --m_waiting;
        }
    }

    void unlock()
    {
        const std::lock_guard guard(m_mutex);
        ++m_serving;
        if (m_waiting != 0) {
            m_turn.notify_all();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    uint64_t m_nextTicket = 0;  // the turn the next caller gets
    uint64_t m_serving = 0;     // the turn that holds the lock, or comes next
    unsigned m_waiting = 0;     // callers waiting for their turn
};

}  // namespace tavrin::api
