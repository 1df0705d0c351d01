// Telling the service manager how the service is doing: on Linux systemd's notification socket
// ($NOTIFY_SOCKET, for a unit of Type=notify); on Windows nothing, the console program has no
// manager to tell.
#pragma once

namespace tavrin::serve {

// What a long-running service needs of its process before it starts: a broker connection that
// breaks must not end it (SIGPIPE).
void PrepareServiceProcess();
void NotifyReady();
void NotifyStopping();

}  // namespace tavrin::serve
