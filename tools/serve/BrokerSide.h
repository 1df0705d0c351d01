// The broker side of the station: a thread of its own that keeps the connection to the MQTT
// broker, publishes the station's status, each meter's state and readings (from the journal,
// through the outbox) and the Home Assistant configurations, and passes commands from the
// network to the meter side. A broker that cannot be reached costs nothing but a log line: the
// meter side journals on, and the backlog goes out when the broker is back.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "mqtt/BrokerConnection.h"
#include "serve/Outbox.h"
#include "serve/ServeOptions.h"
#include "serve/StationBoard.h"
#include "serve/Topics.h"

namespace tavrin::serve {

class BrokerSide {
public:
    BrokerSide(const ServeOptions& options, StationBoard& board, Wakeup& wakeup);
    ~BrokerSide();

    void Start();
    // Publishes the meters' last states and the station's "offline", disconnects and ends the
    // thread; waits at most `wait` for a broker that does not answer.
    void Stop(std::chrono::milliseconds wait);

private:
    void Run();
    void OnConnected(mqtt::MqttLink& link);
    void OnMessage(const std::string& topic, std::string_view payload, bool retained);
    void PublishNews(mqtt::MqttLink& link);
    void SayGoodbye();

    const ServeOptions& m_options;
    StationBoard& m_board;
    Wakeup& m_wakeup;
    Topics m_topics;
    Outbox m_outbox;
    mqtt::BrokerConnection m_connection;
    bool m_discoveryAgain = false;  // Home Assistant asked for its configurations again

    // What the broker holds of ours, so that only changes go out.
    std::map<std::string, std::string> m_publishedStates;     // by topic
    std::map<std::string, std::string> m_publishedDiscovery;  // by topic
    std::chrono::steady_clock::time_point m_nextSave{};
    int m_goodbyeMid = -1;  // the last "offline" of a clean stop
    bool m_goodbyeDone = false;

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

}  // namespace tavrin::serve
