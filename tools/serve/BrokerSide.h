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

#include "serve/MqttLink.h"
#include "serve/Outbox.h"
#include "serve/ServeOptions.h"
#include "serve/StationBoard.h"
#include "serve/Topics.h"

namespace tavrin::serve {

class Wakeup;

class BrokerSide {
public:
    BrokerSide(const ServeOptions& options, StationBoard& board, Wakeup& wakeup);
    ~BrokerSide();

    void Start();
    // Publishes the meters' last states and the station's "offline", disconnects and ends the
    // thread; waits at most `wait` for a broker that does not answer.
    void Stop(std::chrono::milliseconds wait);

private:
    enum class Phase { Waiting, Connecting, Ready };

    void Run();
    void Attempt();
    void Lost(const std::string& reason);
    void OnConnected(int reason);
    void OnMessage(const std::string& topic, std::string_view payload, bool retained);
    void PublishNews();
    void SayGoodbye();

    const ServeOptions& m_options;
    StationBoard& m_board;
    Wakeup& m_wakeup;
    Topics m_topics;
    LinkSettings m_settings;
    std::string m_brokerText;  // the broker's address as the log names it
    Outbox m_outbox;

    std::unique_ptr<MqttLink> m_link;
    Phase m_phase = Phase::Waiting;
    std::chrono::steady_clock::time_point m_nextAttempt{};
    std::chrono::steady_clock::time_point m_connectDeadline{};
    std::chrono::seconds m_backoff{1};
    std::string m_lastProblem;      // said in the log once, until it changes or the link works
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
