// A connection to the MQTT broker that keeps itself up: it connects, notices a lost connection
// and tries again, backing off from 1 s to 60 s. A broker that cannot be used is one line in
// the log, said again only when the reason changes or after the connection had worked.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "mqtt/MqttLink.h"

namespace tavrin::mqtt {

class Wakeup;

struct ConnectionEvents {
    std::function<void(MqttLink& link)> ready;  // the broker accepted the connection
    std::function<void()> lost;                 // a connection or an attempt is gone
    std::function<void(int mid)> acknowledged;  // a QoS 1 message reached the broker
    std::function<void(const std::string& topic, std::string_view payload, bool retained)> message;
    std::function<void(int mid, bool granted)> subscribed;  // the broker answered a SUBSCRIBE
};

class BrokerConnection {
public:
    // `brokerText` names the broker in the log; `waitingNote` ends the log line of a lost
    // connection: what happens meanwhile.
    BrokerConnection(LinkSettings settings, std::string brokerText, std::string waitingNote,
                     Wakeup& wakeup, ConnectionEvents events);
    ~BrokerConnection();

    // Connects when an attempt is due, or moves data for at most `wait` (or until the wakeup).
    void Step(std::chrono::milliseconds wait);
    // The link, while the broker has accepted it; nullptr otherwise.
    MqttLink* Ready() const;
    // The broker as the log names it.
    const std::string& BrokerText() const { return m_brokerText; }

private:
    enum class Phase { Waiting, Connecting, Ready };

    void Attempt();
    void Lost(const std::string& reason);

    LinkSettings m_settings;
    std::string m_brokerText;
    std::string m_waitingNote;
    Wakeup& m_wakeup;
    ConnectionEvents m_events;

    std::unique_ptr<MqttLink> m_link;
    Phase m_phase = Phase::Waiting;
    std::string m_refusal;  // the broker's answer to CONNECT when it refused
    std::chrono::steady_clock::time_point m_nextAttempt{};
    std::chrono::steady_clock::time_point m_connectDeadline{};
    std::chrono::seconds m_backoff{1};
    std::string m_lastProblem;  // said in the log once, until it changes or the link works
};

}  // namespace tavrin::mqtt
