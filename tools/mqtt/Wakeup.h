// Wakes the thread that drives a broker connection while it waits on the connection's socket:
// in the station service, when the meter side has news for the broker side (a reading
// journaled, a meter's state changed, a command answered), so that a reading leaves at once
// rather than at the next tick. Wakeup.cpp (a pipe, waited on with poll() beside the broker's socket) and
// WakeupWindows.cpp (a short wait on the socket alone).
#pragma once

#include <atomic>
#include <chrono>

namespace tavrin::mqtt {

class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    // Any thread.
    void Signal();

    // What a wait saw on the socket.
    struct Ready {
        bool read = false;
        bool write = false;
    };
    // Waits until `socket` (-1: none) can be read, or written when `wantWrite`, until Signal()
    // was called, or for `wait`.
    Ready Wait(int socket, bool wantWrite, std::chrono::milliseconds wait);

private:
    int m_read = -1;  // the pipe's ends (Linux)
    int m_write = -1;
    std::atomic<bool> m_signalled{false};
};

}  // namespace tavrin::mqtt
