// A real MQTT broker for a test: Debian's mosquitto on 127.0.0.1, on a free port, with a
// configuration file the test writes into a folder of its own, and a client that subscribes
// to it the way a lab's dashboard would.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ToolRun.h"

struct mosquitto;
struct mosquitto_message;

namespace tavrin::test {

// Certificates made with openssl for a broker on 127.0.0.1: a CA that signs the broker's
// certificate, and an unrelated CA that vouches for nothing here.
struct TestCertificates {
    explicit TestCertificates(const std::filesystem::path& folder);
    std::filesystem::path ca, serverCert, serverKey, otherCa;
};

class Broker {
public:
    enum class Kind { Open, Password, Tls };
    static constexpr const char* kUser = "station";
    static constexpr const char* kPassword = "s3cret-pass";

    explicit Broker(Kind kind = Kind::Open);
    ~Broker();

    // Starts the broker (again, on the same port, keeping what it persisted); waits until it
    // takes connections.
    void Start();
    void Stop();
    int Port() const { return m_port; }
    std::string Url() const;
    const TestCertificates& Certificates() const { return *m_certificates; }
    const std::filesystem::path& Folder() const { return m_folder.Path(); }

private:
    Kind m_kind;
    TempDir m_folder;
    int m_port;
    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<BackgroundProgram> m_program;
};

// One message as a subscriber received it.
struct Message {
    std::string topic;
    std::string payload;
    bool retained = false;
    std::chrono::steady_clock::time_point when;
};

// A client of the broker that keeps its session (and so its QoS 1 messages) while the broker
// or the client is away, and collects what it receives.
class Subscriber {
public:
    Subscriber(const Broker& broker, const std::string& filter);
    ~Subscriber();

    // Waits until `done` holds for the messages so far; false after `wait`.
    bool WaitFor(const std::function<bool(const std::vector<Message>&)>& done,
                 std::chrono::milliseconds wait);
    std::vector<Message> Messages();
    void Publish(const std::string& topic, const std::string& payload, bool retain = false);

private:
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    mosquitto* m_mosq = nullptr;
    std::string m_filter;
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<Message> m_messages;
};

}  // namespace tavrin::test
