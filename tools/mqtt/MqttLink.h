// One connection to the MQTT broker through libmosquitto, driven from its owner's thread (no
// thread of libmosquitto's): a fresh link per connection attempt, so a lost connection takes
// its unacknowledged messages with it and the station's outbox sends them again from the
// journal.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "mqtt/Addresses.h"

struct mosquitto;

namespace tavrin::mqtt {

class Wakeup;

struct LinkSettings {
    BrokerAddress address;
    std::string clientId;
    std::string username;
    std::string password;
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    std::string willTopic;  // receives "offline", retained, when the connection dies; "": none
    // Off: the broker keeps the client's subscriptions, and the QoS 1 messages they match,
    // while it is away, for its next connection under the same client ID.
    bool cleanSession = true;
};

struct LinkEvents {
    std::function<void(int reason)> connected;  // the broker's answer to CONNECT; 0 = accepted
    std::function<void(int mid)> acknowledged;  // a QoS 1 message reached the broker
    std::function<void(const std::string& topic, std::string_view payload, bool retained)> message;
    // The broker's answer to SUBSCRIBE: only from then on do messages on the filter come.
    std::function<void(int mid, bool granted)> subscribed;
};

// Once, before any link, from one thread.
void InitialiseMqtt();

// The broker's refusal of a connection, in words.
std::string RefusalText(int reason);

class MqttLink {
public:
    MqttLink(const LinkSettings& settings, LinkEvents events);
    ~MqttLink();
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    // Opens the connection and sends CONNECT. False with the reason in `error` when that failed.
    bool Start(std::string& error);
    // Moves data both ways for at most `wait`, or until `wakeup` is signalled. False with the
    // reason in `error` when the connection is gone.
    bool Run(std::chrono::milliseconds wait, Wakeup& wakeup, std::string& error);
    // A QoS 1 message; its id (for `acknowledged`), or -1 when it could not be queued.
    int Publish(const std::string& topic, std::string_view payload, bool retain);
    // At QoS 1; its id (for `subscribed`), or -1 when it could not be queued.
    int Subscribe(const std::string& filter);
    // Sends DISCONNECT: the broker then keeps the will to itself.
    void Disconnect();
    // Messages sent and not yet written to the socket.
    bool WantsWrite() const;

private:
    std::string Failure(int code) const;

    mosquitto* m_mosq = nullptr;
    LinkSettings m_settings;
    LinkEvents m_events;
    std::string m_libraryError;  // the library's last error line (OpenSSL's reason for TLS)
};

}  // namespace tavrin::mqtt
