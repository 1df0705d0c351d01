/*
 * Wraps a libmosquitto client whose network work happens in calls from the owner. The constructor
 * makes the client and registers callbacks, Start sets credentials, will and TLS and then
 * connects, and repeated calls of Run wait on the socket and let the library read, write and do
 * its upkeep. The callbacks find their link through the pointer given to the library and pass the
 * broker's answers to the LinkEvents handlers from within Run. Those handlers must not destroy the
 * link, and they are called untested, so they have to be set.
 */
#include "mqtt/MqttLink.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "mqtt/Wakeup.h"

namespace tavrin::mqtt {

namespace {

// Seconds between keep-alive pings; a broker that hears nothing for 1.5 times this sends the
// will.
constexpr int kKeepAlive = 30;
// Messages the library may have sent and not yet had acknowledged; the outbox keeps to fewer.
constexpr int kLibraryInFlight = 1000;

// `object` is the `this` that the constructor gave to mosquitto_new. The link's address must
// therefore not change, which is why it cannot be copied.
MqttLink& LinkOf(void* object)
{
    return *static_cast<MqttLink*>(object);
}

}  // namespace

void InitialiseMqtt()
{
    mosquitto_lib_init();
}

std::string RefusalText(int reason)
{
    switch (reason) {
        // In MQTT 3.1.1, 4 is a bad user name or password and 5 is not authorised; both get one
        // text, as the user's remedy is much the same.
        case 4:
        case 5:
            return "the broker refused the user name or password (not authorised)";
        default:
            return std::string("the broker refused the connection: ") +
                   mosquitto_connack_string(reason);
    }
}

MqttLink::MqttLink(const LinkSettings& settings, LinkEvents events)
    : m_settings(settings), m_events(std::move(events))
{
    m_mosq = mosquitto_new(m_settings.clientId.c_str(), m_settings.cleanSession, this);
    if (m_mosq == nullptr) {
        throw std::runtime_error("libmosquitto could not make a client");
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Sends small packets at once instead of holding them back to be joined with later ones.
    mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_max_inflight_messages_set(m_mosq, kLibraryInFlight);
    mosquitto_connect_callback_set(m_mosq, [](mosquitto*, void* object, int reason) {
        LinkOf(object).m_events.connected(reason);
    });
    mosquitto_publish_callback_set(m_mosq, [](mosquitto*, void* object, int mid) {
        LinkOf(object).m_events.acknowledged(mid);
    });
    mosquitto_message_callback_set(
        m_mosq, [](mosquitto*, void* object, const mosquitto_message* message) {
            // The view points into the library's message, which is freed after the callback; a
            // handler that needs the payload later must copy it.
            const std::string_view payload(static_cast<const char*>(message->payload),
                                           static_cast<std::size_t>(message->payloadlen));
            LinkOf(object).m_events.message(message->topic, payload, message->retain);
        });
    // Subscribe sends one filter per request, so the first entry holds the whole answer.
    mosquitto_subscribe_callback_set(
        m_mosq, [](mosquitto*, void* object, int mid, int count, const int* grantedQos) {
            // 0x80 in place of a QoS: the broker refused the filter (its access rules).
            const bool granted = count > 0 && grantedQos != nullptr && grantedQos[0] != 0x80;
            LinkOf(object).m_events.subscribed(mid, granted);
        });
    mosquitto_log_callback_set(m_mosq, [](mosquitto*, void* object, int level, const char* text) {
        if (level == MOSQ_LOG_ERR && text != nullptr) {
            LinkOf(object).m_libraryError = text;
        }
    });
}

// Closes the socket without a DISCONNECT. Unless Disconnect() was called before, the broker takes
// the connection for dead and publishes the will.
MqttLink::~MqttLink()
{
    mosquitto_destroy(m_mosq);
}

// For MOSQ_ERR_ERRNO the reason is in errno, so this must be called right after the failing
// library call, before anything else can change it.
std::string MqttLink::Failure(int code) const
{
    switch (code) {
        case MOSQ_ERR_ERRNO:
            return std::strerror(errno);
        case MOSQ_ERR_EAI:
            return "cannot find the host '" + m_settings.address.host + "'";
        case MOSQ_ERR_TLS:
        case MOSQ_ERR_TLS_HANDSHAKE:
            return "TLS failed" + (m_libraryError.empty() ? std::string() : ": " + m_libraryError);
        case MOSQ_ERR_CONN_LOST:
            return "the connection was lost";
        default:
            return mosquitto_strerror(code);
    }
}

bool MqttLink::Start(std::string& error)
{
    // Without a user name no credentials are set. An empty password is passed as null, which means
    // a user name alone.
    if (!m_settings.username.empty() &&
        mosquitto_username_pw_set(
            m_mosq, m_settings.username.c_str(),
            m_settings.password.empty() ? nullptr : m_settings.password.c_str()) !=
            MOSQ_ERR_SUCCESS) {
        error = "the user name or password is not valid UTF-8";
        return false;
    }
    if (!m_settings.willTopic.empty()) {
        // The size less 1 leaves out the terminating zero: 8 - 1 = 7 bytes. The will travels in
        // CONNECT, so it has to be set before mosquitto_connect; it goes out at QoS 1 and
        // retained.
        const char offline[] = "offline";
        mosquitto_will_set(m_mosq, m_settings.willTopic.c_str(), sizeof offline - 1, offline, 1,
                           true);
    }
    if (m_settings.address.tls) {
        const auto orNull = [](const std::string& text) {
            return text.empty() ? nullptr : text.c_str();
        };
        // Without a CA file the system's certificate authorities vouch for the broker.
        if (m_settings.caFile.empty()) {
            mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        }
        const int set =
            mosquitto_tls_set(m_mosq, orNull(m_settings.caFile), nullptr,
                              orNull(m_settings.certFile), orNull(m_settings.keyFile), nullptr);
        if (set != MOSQ_ERR_SUCCESS) {
            error = "TLS files not usable: " + Failure(set);
            return false;
        }
    }
    m_libraryError.clear();
    // Cleared with the library's error line so that Failure does not report a leftover from
    // earlier work. Success below means that the connection is open and CONNECT is on its way;
    // whether the broker accepts comes later through `connected`.
    errno = 0;
    const int connected = mosquitto_connect(m_mosq, m_settings.address.host.c_str(),
                                            m_settings.address.port, kKeepAlive);
    if (connected != MOSQ_ERR_SUCCESS) {
        error = Failure(connected);
        return false;
    }
    return true;
}

bool MqttLink::Run(std::chrono::milliseconds wait, Wakeup& wakeup, std::string& error)
{
    const int socket = mosquitto_socket(m_mosq);
    if (socket < 0) {
        error = Failure(MOSQ_ERR_CONN_LOST);
        return false;
    }
    // Writability is asked for just when data is queued: an idle socket is nearly always writable,
    // and the wait would end at once each time.
    const Wakeup::Ready ready = wakeup.Wait(socket, WantsWrite(), wait);
    int code = MOSQ_ERR_SUCCESS;
    if (ready.read) {
        code = mosquitto_loop_read(m_mosq, 1);
    }
    // Asked again after reading, since incoming packets can queue acknowledgements and handlers
    // can publish. Data queued there leaves in this same call.
    if (code == MOSQ_ERR_SUCCESS && WantsWrite()) {
        code = mosquitto_loop_write(m_mosq, 1);
    }
    if (code == MOSQ_ERR_SUCCESS) {
        // Keep-alive pings are sent and checked here, so Run must be called well within kKeepAlive
        // seconds even when there is no traffic.
        code = mosquitto_loop_misc(m_mosq);
    }
    if (code != MOSQ_ERR_SUCCESS) {
        error = Failure(code);
        return false;
    }
    return true;
}

int MqttLink::Publish(const std::string& topic, std::string_view payload, bool retain)
{
    int mid = 0;
    const int code = mosquitto_publish(m_mosq, &mid, topic.c_str(),
                                       static_cast<int>(payload.size()), payload.data(), 1, retain);
    // MQTT message ids run from 1 to 65535, so -1 cannot be mistaken for one.
    return code == MOSQ_ERR_SUCCESS ? mid : -1;
}

int MqttLink::Subscribe(const std::string& filter)
{
    int mid = 0;
    return mosquitto_subscribe(m_mosq, &mid, filter.c_str(), 1) == MOSQ_ERR_SUCCESS ? mid : -1;
}

void MqttLink::Disconnect()
{
    mosquitto_disconnect(m_mosq);
}

bool MqttLink::WantsWrite() const
{
    return mosquitto_want_write(m_mosq);
}

}  // namespace tavrin::mqtt
