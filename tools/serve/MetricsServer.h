// The Prometheus endpoint: GET /metrics over HTTP, served by cpp-httplib on threads of its own,
// from a copy of the station board taken under its lock.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "mqtt/Addresses.h"
#include "serve/StationBoard.h"

namespace httplib {
class Server;
}

namespace tavrin::serve {

class MetricsServer {
public:
    MetricsServer(const std::string& station, const StationBoard& board);
    ~MetricsServer();

    // Listens on `address`; throws CommandError when the address cannot be taken.
    void Start(const mqtt::ListenAddress& address);
    void Stop();

private:
    std::string m_station;
    const StationBoard& m_board;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
};

}  // namespace tavrin::serve
