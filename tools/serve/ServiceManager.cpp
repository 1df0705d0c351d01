/*
 * Tells systemd how the process is doing, with one short datagram per message, and readies the
 * process for connections that break. A message that cannot be sent is dropped without a word, so
 * the service runs on without a manager.
 */
#include "serve/ServiceManager.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavrin::serve {

namespace {

// One datagram to the socket that $NOTIFY_SOCKET names ('@' at its start: an abstract one).
void Notify(const char* state)
{
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (path == nullptr || (path[0] != '/' && path[0] != '@')) {
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::strlen(path);
    if (length >= sizeof address.sun_path) {
        return;
    }
    std::memcpy(address.sun_path, path, length);
    // An abstract name starts with a NUL byte; '@' is only its written form.
    if (address.sun_path[0] == '@') {
        address.sun_path[0] = '\0';
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    // In an abstract address each byte counted here belongs to the name, so sizeof address would
    // name another socket.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
    ::sendto(fd, state, std::strlen(state), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
             size);
    ::close(fd);
}

}  // namespace

void PrepareServiceProcess()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void NotifyReady()
{
    Notify("READY=1\nSTATUS=Serving meters");
}

void NotifyStopping()
{
    Notify("STOPPING=1");
}

}  // namespace tavrin::serve
