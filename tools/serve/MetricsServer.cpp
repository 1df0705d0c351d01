/*
 * Sets up one route in the constructor, takes the port in Start() and serves on m_thread until
 * Stop(). The page is built anew for each request.
 */
#include "serve/MetricsServer.h"

#include <httplib.h>

#include "app/Errors.h"
#include "serve/Metrics.h"

namespace tavrin::serve {

MetricsServer::MetricsServer(const std::string& station, const StationBoard& board)
    : m_station(station), m_board(board), m_server(std::make_unique<httplib::Server>())
{
    m_server->Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(MetricsText(m_station, m_board.Entries(), m_board.Connected()),
                             "text/plain; version=0.0.4; charset=utf-8");
    });
}

MetricsServer::~MetricsServer()
{
    // The handler uses this object's members, so serving must end before they go.
    Stop();
}

void MetricsServer::Start(const mqtt::ListenAddress& address)
{
    // Binding on the caller's thread lets a taken port be thrown from Start().
    if (!m_server->bind_to_port(address.host, address.port)) {
        throw cli::CommandError("metrics-listen: cannot listen on " + address.host + " port " +
                                std::to_string(address.port) +
                                " (in use, or not an address of this computer)");
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

void MetricsServer::Stop()
{
    // Without a running thread this does nothing, so Stop() may be called twice.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

}  // namespace tavrin::serve
