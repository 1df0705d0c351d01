/*
 * Does the waiting with an atomic flag and short select() calls in place of a pipe. Signal sets
 * the flag; Wait looks at it between slices of at most kLongestWait and returns early when it is
 * set or the socket is ready.
 */
#include "mqtt/Wakeup.h"

#include <winsock2.h>

#include <algorithm>
#include <thread>

namespace tavrin::mqtt {

namespace {

// A Signal() is seen within this, which bounds the delay it adds to a reading's way out.
constexpr std::chrono::milliseconds kLongestWait{10};

}  // namespace

Wakeup::Wakeup() = default;
Wakeup::~Wakeup() = default;

void Wakeup::Signal()
{
    m_signalled = true;
}

Wakeup::Ready Wakeup::Wait(int socket, bool wantWrite, std::chrono::milliseconds wait)
{
    Ready ready;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // The exchange uses up the signal, so one given before the call ends this wait at once and
    // does not end the next.
    while (!m_signalled.exchange(false)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        const auto slice = std::min(left, kLongestWait);
        if (socket < 0) {
            std::this_thread::sleep_for(slice);
            continue;
        }
        // select() overwrites the sets, so they are built anew for each slice.
        fd_set readable;
        fd_set writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_SET(static_cast<SOCKET>(socket), &readable);
        if (wantWrite) {
            FD_SET(static_cast<SOCKET>(socket), &writable);
        }
        // The second field is in microseconds: a 10 ms slice gives 10000.
        timeval timeout{0, static_cast<long>(slice.count() * 1000)};
        if (::select(0, &readable, &writable, nullptr, &timeout) > 0) {
            ready.read = FD_ISSET(static_cast<SOCKET>(socket), &readable) != 0;
            ready.write = FD_ISSET(static_cast<SOCKET>(socket), &writable) != 0;
            return ready;
        }
    }
    return ready;
}

}  // namespace tavrin::mqtt
