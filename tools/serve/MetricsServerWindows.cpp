// The Windows builds have no HTTP server library (Debian's cpp-httplib is built for Linux): the
// metrics endpoint says so when asked for, and everything else of the service runs.
#include "serve/MetricsServer.h"

#include "app/Errors.h"

namespace httplib {
class Server {};
}  // namespace httplib

namespace tavrin::serve {

MetricsServer::MetricsServer(const std::string& station, const StationBoard& board)
    : m_station(station), m_board(board)
{}

MetricsServer::~MetricsServer() = default;

void MetricsServer::Start(const mqtt::ListenAddress&)
{
    throw cli::CommandError(
        "metrics-listen: the metrics endpoint is not part of the Windows build");
}

void MetricsServer::Stop() {}

}  // namespace tavrin::serve
