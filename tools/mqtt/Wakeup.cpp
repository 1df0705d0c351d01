/*
 * Lets other threads end a poll() on the broker's socket by writing to a pipe that is polled with
 * it.
 */
#include "mqtt/Wakeup.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace tavrin::mqtt {

Wakeup::Wakeup()
{
    int ends[2];
    // Non-blocking matters for the draining loop in Wait, which ends when a read finds the pipe
    // empty.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("no pipe for the broker side's wakeups");
    }
    m_read = ends[0];
    m_write = ends[1];
}

Wakeup::~Wakeup()
{
    ::close(m_read);
    ::close(m_write);
}

void Wakeup::Signal()
{
    // One byte in the pipe is enough to wake the waiter; more would only be drained.
    if (!m_signalled.exchange(true)) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_write, &byte, 1);
    }
}

Wakeup::Ready Wakeup::Wait(int socket, bool wantWrite, std::chrono::milliseconds wait)
{
    pollfd fds[2] = {{m_read, POLLIN, 0},
                     {socket, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0}};
    const int count = socket >= 0 ? 2 : 1;
    Ready ready;
    if (::poll(fds, count, static_cast<int>(wait.count())) <= 0) {
        return ready;
    }
    if (fds[0].revents != 0) {
        char bytes[64];
        while (::read(m_read, bytes, sizeof bytes) > 0) {
        }
        // Cleared after draining: the other way round, a Signal() in between could lose its byte
        // while the flag stayed true, and later signals would write nothing. One that comes just
        // before this line writes no byte, but the wait is ending anyway.
        m_signalled = false;
    }
    if (count == 2) {
        // Hang-up and error count as readable, so that the owner's next read meets the failure.
        ready.read = (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        ready.write = (fds[1].revents & POLLOUT) != 0;
    }
    return ready;
}

}  // namespace tavrin::mqtt
