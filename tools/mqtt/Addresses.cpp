/*
 * Takes apart broker URLs and listening addresses, and turns malformed text into a UsageError that
 * starts with the setting's label. ParseBroker strips the scheme and sets its default port,
 * ParseListen passes its text on unchanged, and both leave the rest to SplitHostPort. That
 * function checks the host and hands a port, if one is written, to PortNumber.
 */
#include "mqtt/Addresses.h"

#include <charconv>

#include "app/Errors.h"

namespace tavrin::mqtt {

namespace {

using cli::UsageError;

constexpr int kMqttPort = 1883;
constexpr int kMqttsPort = 8883;

int PortNumber(const std::string& label, const std::string& text)
{
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The end check refuses trailing characters: "80x" parses as 80 but stops at the x. "70000"
    // fits an int and fails on the range instead.
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) {
        throw UsageError(label + ": '" + text + "' is no port number (1 to 65535)");
    }
    return port;
}

// HOST[:PORT] or [V6]:PORT; `port` keeps its value when none is given and `portNeeded` is off.
void SplitHostPort(const std::string& label, const std::string& text, std::string& host, int& port,
                   bool portNeeded)
{
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) {
            throw UsageError(label + ": '" + text + "' has no ']' after its address");
        }
        // For "[::1]:1883" the bracket closes at index 4, so the host is the 3 characters from
        // index 1, "::1", and the port text starts at index 6.
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') {
                throw UsageError(label + ": '" + text + "' has no ':' before its port");
            }
            portText = text.substr(close + 2);
        }
    } else {
        const std::size_t colon = text.rfind(':');
        host = text.substr(0, colon);
        if (colon != std::string::npos) {
            portText = text.substr(colon + 1);
        }
    }
    // Refuses what a longer URL leaves behind, such as "user@host" or "host/path". An empty text
    // ends here too, so back() below has a character to read.
    if (host.empty() || host.find_first_of("/?#@ ") != std::string::npos) {
        throw UsageError(label + ": '" + text + "' names no host");
    }
    // "host:" has an empty port text but still goes to PortNumber, which refuses it; otherwise the
    // default port would hide the mistake.
    if (!portText.empty() || text.back() == ':') {
        port = PortNumber(label, portText);
    } else if (portNeeded) {
        throw UsageError(label + ": '" + text + "' has no port (ADDRESS:PORT)");
    }
}

}  // namespace

BrokerAddress ParseBroker(const std::string& url, const std::string& label)
{
    BrokerAddress address;
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        rest = url.substr(7);
        address.port = kMqttPort;
    } else if (url.rfind("mqtts://", 0) == 0) {
        rest = url.substr(8);
        address.tls = true;
        address.port = kMqttsPort;
    } else {
        throw UsageError(label + ": '" + url +
                         "' is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]");
    }
    if (!rest.empty() && rest.back() == '/') {
        rest.pop_back();
    }
    SplitHostPort(label, rest, address.host, address.port, false);
    return address;
}

ListenAddress ParseListen(const std::string& text, const std::string& label)
{
    ListenAddress address;
    SplitHostPort(label, text, address.host, address.port, true);
    return address;
}

}  // namespace tavrin::mqtt
