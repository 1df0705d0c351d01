/*
 * Runs a mosquitto broker and a libmosquitto client for tests, with any certificates and password
 * file made by command-line tools. Constructing a Broker writes the configuration for its kind and
 * ends in Start, which returns once a plain TCP connect succeeds, so a Subscriber may be built
 * right after it. The subscriber's network thread hands messages to OnMessage, which appends them
 * to a list under a mutex; WaitFor and Messages read that list from the test's thread. Port,
 * folder and configuration file outlive Stop, so Start can bring the same broker back.
 */
#include "Broker.h"

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

namespace tavrin::test {

namespace fs = std::filesystem;

namespace {

// Port and address go into the structure in network byte order, hence htons and htonl.
sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Probes with a bare TCP connect and closes at once, without speaking MQTT. A refused connection,
// or a socket that could not be made, counts as not accepting.
bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(port);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// Runs a helper program to its end and turns a non-zero exit into an exception that carries its
// stderr, so a failed setup step stops the test there.
void Run(const std::string& program, const std::vector<std::string>& args)
{
    const ToolResult result = RunProgram(program, args, {});
    if (result.status != 0) {
        throw std::runtime_error(program + " failed: " + result.err);
    }
}

}  // namespace

// The members are just paths until the openssl calls below write the files. The order matters: the
// CA's key and certificate must exist before the last call signs the broker's request with them.
TestCertificates::TestCertificates(const fs::path& folder)
    : ca(folder / "ca.crt"),
      serverCert(folder / "server.crt"),
      serverKey(folder / "server.key"),
      otherCa(folder / "other-ca.crt")
{
    const std::string openssl = "/usr/bin/openssl";
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt",
                                         "ec_paramgen_curve:prime256v1", "-nodes"};
    // Puts the shared key options in front of the caller's: a new P-256 key, written without a
    // passphrase so that nothing prompts for one. With -x509 the result is a self-signed
    // certificate, without it a signing request.
    auto request = [&](std::vector<std::string> args) {
        std::vector<std::string> all = {"req"};
        all.insert(all.end(), ec.begin(), ec.end());
        all.insert(all.end(), args.begin(), args.end());
        Run(openssl, all);
    };
    request({"-x509", "-days", "2", "-subj", "/CN=tavrin test CA", "-keyout",
             (folder / "ca.key").string(), "-out", ca.string()});
    request({"-x509", "-days", "2", "-subj", "/CN=another CA", "-keyout",
             (folder / "other-ca.key").string(), "-out", otherCa.string()});
    request({"-subj", "/CN=127.0.0.1", "-keyout", serverKey.string(), "-out",
             (folder / "server.csr").string()});
    // Clients compare the address they connect to with the subjectAltName, so the IP has to stand
    // there. It is given to the signing step as an extension file because the request does not
    // carry it.
    std::ofstream(folder / "server.ext") << "subjectAltName=IP:127.0.0.1\n";
    Run(openssl, {"x509", "-req", "-days", "2", "-in", (folder / "server.csr").string(), "-CA",
                  ca.string(), "-CAkey", (folder / "ca.key").string(), "-CAcreateserial", "-out",
                  serverCert.string(), "-extfile", (folder / "server.ext").string()});
}

// The configuration must be complete before Start, since the broker reads it as it comes up. The
// kind decides whether a password file or certificates are added.
Broker::Broker(Kind kind) : m_kind(kind), m_port(FreePort())
{
    std::ofstream config(Folder() / "mosquitto.conf");
    // Started as root, mosquitto would become the user "mosquitto", who cannot read the
    // test's folder.
    if (getuid() == 0) {
        config << "user root\n";
    }
    config << "listener " << m_port << " 127.0.0.1\n";
    // Persistence is what carries sessions and their queued QoS 1 messages from a Stop to the next
    // Start.
    config << "persistence true\npersistence_location " << Folder().string() << "/\n";
    config << "log_dest stdout\n";
    // A backlog goes out at once: the test's subscriber must not lose any of it.
    config << "max_queued_messages 0\n";
    if (m_kind == Kind::Password) {
        const fs::path passwords = Folder() / "passwords";
        Run("/usr/bin/mosquitto_passwd", {"-b", "-c", passwords.string(), kUser, kPassword});
        config << "allow_anonymous false\npassword_file " << passwords.string() << "\n";
    } else {
        config << "allow_anonymous true\n";
    }
    if (m_kind == Kind::Tls) {
        m_certificates = std::make_unique<TestCertificates>(Folder());
        config << "cafile " << m_certificates->ca.string() << "\ncertfile "
               << m_certificates->serverCert.string() << "\nkeyfile "
               << m_certificates->serverKey.string() << "\n";
    }
    // Closing flushes the stream; otherwise mosquitto could read a file that is still partly in
    // the buffer.
    config.close();
    Start();
}

Broker::~Broker()
{
    Stop();
}

void Broker::Start()
{
    m_program = std::make_unique<BackgroundProgram>(
        "/usr/sbin/mosquitto",
        std::vector<std::string>{"-c", (Folder() / "mosquitto.conf").string()},
        std::map<std::string, std::string>{}, BackgroundStreams{false, true});
    // Polls every 20 ms for up to 20 s. The zero wait in WaitForExit merely asks whether the
    // process has ended, so a broker that dies on a bad configuration fails at once instead of
    // using up the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Accepts(m_port)) {
        if (std::chrono::steady_clock::now() > deadline || m_program->WaitForExit({})) {
            throw std::runtime_error("mosquitto did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Broker::Stop()
{
    m_program.reset();  // SIGTERM: the broker saves its sessions and ends
}

std::string Broker::Url() const
{
    return std::string(m_kind == Kind::Tls ? "mqtts" : "mqtt") +
           "://127.0.0.1:" + std::to_string(m_port);
}

// Needs a running broker, since the first connect is made here and a failure throws.
Subscriber::Subscriber(const Broker& broker, const std::string& filter)
{
    static std::atomic<int> count{0};
    mosquitto_lib_init();
    // Process id plus counter keeps client ids distinct, because a broker drops an existing client
    // when another connects under its id. The false passed below asks for a session that is kept,
    // and that session is tied to this id.
    const std::string id =
        "tavrin-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    m_mosq = mosquitto_new(id.c_str(), false, this);
    mosquitto_message_callback_set(m_mosq, OnMessage);
    mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
    if (broker.Url().rfind("mqtts", 0) == 0) {
        mosquitto_tls_set(m_mosq, broker.Certificates().ca.c_str(), nullptr, nullptr, nullptr,
                          nullptr);
    }
    // Sent to every kind of broker; those that allow anonymous clients have no password file to
    // check it against.
    mosquitto_username_pw_set(m_mosq, Broker::kUser, Broker::kPassword);
    if (mosquitto_connect(m_mosq, "127.0.0.1", broker.Port(), 30) != MOSQ_ERR_SUCCESS) {
        throw std::runtime_error("the test's subscriber cannot connect");
    }
    // Subscribing again on every connection keeps the filter across a broker restart.
    mosquitto_connect_callback_set(m_mosq, [](mosquitto* mosq, void* self, int) {
        mosquitto_subscribe(mosq, nullptr, static_cast<Subscriber*>(self)->m_filter.c_str(), 1);
    });
    // Set before the loop starts, because the connect callback reads it on the library's thread.
    m_filter = filter;
    mosquitto_subscribe(m_mosq, nullptr, filter.c_str(), 1);
    mosquitto_loop_start(m_mosq);
}

// The order matters: the network thread must have ended before the handle is destroyed and the
// members that OnMessage writes to go away.
Subscriber::~Subscriber()
{
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, true);
    mosquitto_destroy(m_mosq);
}

// Runs on the library's thread. Topic and payload are copied because the library frees the message
// after the callback; the payload goes by its length, as it has no terminating zero.
void Subscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* subscriber = static_cast<Subscriber*>(self);
    Message received;
    received.topic = message->topic;
    received.payload.assign(static_cast<const char*>(message->payload),
                            static_cast<std::size_t>(message->payloadlen));
    received.retained = message->retain;
    received.when = std::chrono::steady_clock::now();
    {
        const std::lock_guard<std::mutex> hold(subscriber->m_lock);
        subscriber->m_messages.push_back(std::move(received));
    }
    subscriber->m_arrived.notify_all();
}

// `done` runs with m_lock held, so it must work on the vector it is given: calling Messages() from
// inside it would lock the same mutex twice.
bool Subscriber::WaitFor(const std::function<bool(const std::vector<Message>&)>& done,
                         std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> hold(m_lock);
    return m_arrived.wait_for(hold, wait, [&] { return done(m_messages); });
}

std::vector<Message> Subscriber::Messages()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_messages;
}

void Subscriber::Publish(const std::string& topic, const std::string& payload, bool retain)
{
    mosquitto_publish(m_mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                      payload.data(), 1, retain);
}

}  // namespace tavrin::test
