#include "serve/ServeOptions.h"

#include <charconv>
#include <cstdio>

#include "app/ArgumentValues.h"
#include "app/Errors.h"
#include "serve/Topics.h"

namespace tavrin::serve {

namespace {

using cli::UsageError;

constexpr double kShortestInterval = 0.1;  // [s]
constexpr double kLongestInterval = 3600.0;
constexpr double kShortestSync = 0.1;
constexpr double kLongestSync = 3600.0;
constexpr int kMqttPort = 1883;
constexpr int kMqttsPort = 8883;

int PortNumber(const std::string& label, const std::string& text)
{
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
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
    if (host.empty() || host.find_first_of("/?#@ ") != std::string::npos) {
        throw UsageError(label + ": '" + text + "' names no host");
    }
    if (!portText.empty() || text.back() == ':') {
        port = PortNumber(label, portText);
    } else if (portNeeded) {
        throw UsageError(label + ": '" + text + "' has no port (ADDRESS:PORT)");
    }
}

double Between(const std::string& label, const std::string& text, double lowest, double highest,
               const char* unit)
{
    const double value = cli::DecimalNumber(label, text);
    if (!(value >= lowest && value <= highest)) {
        char message[120];
        std::snprintf(message, sizeof message, " must be from %g to %g %s", lowest, highest, unit);
        throw UsageError(label + message);
    }
    return value;
}

bool Switch(const std::string& label, const std::string& text)
{
    if (text != "true" && text != "false") {
        throw UsageError(label + ": '" + text + "' is neither true nor false");
    }
    return text == "true";
}

std::string Path(const std::string& label, const std::string& text)
{
    if (text.empty()) {
        throw UsageError(label + ": an empty path names no file");
    }
    return text;
}

// Any text a topic level may start with: no wildcard, no NUL.
std::string TopicPrefix(const std::string& label, const std::string& text)
{
    if (text.empty() || text.find_first_of(std::string("+#\0", 3)) != std::string::npos ||
        text.front() == '/' || text.back() == '/') {
        throw UsageError(label + ": '" + text +
                         "' is no topic prefix (no + or #, no / at either end)");
    }
    return text;
}

// clang-format off
const std::vector<OptionKey> kKeys = {
    {"broker", ValueKind::Text, "The MQTT broker: mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883, TLS)", true,
     [](ServeOptions& o, const std::string& label, const std::string& text) {
         ParseBroker(text, label);
         o.broker = text;
     }},
    {"station", ValueKind::Text, "This PC's name in the topics tavrin/STATION/...; default the host name", true,
     [](ServeOptions& o, const std::string& label, const std::string& text) {
         o.station = SafeSegment(text);
         if (o.station.empty()) {
             throw UsageError(label + ": '" + text + "' has none of the characters A-Z a-z 0-9 _ -");
         }
     }},
    {"interval", ValueKind::Number, "Seconds between readings, 0.1 to 3600", true,
     [](ServeOptions& o, const std::string& label, const std::string& text) {
         o.interval = Between(label, text, kShortestInterval, kLongestInterval, "seconds");
     }},
    {"sync", ValueKind::Number, "Most seconds between a reading and its sync to disk, 0.1 to 3600", true,
     [](ServeOptions& o, const std::string& label, const std::string& text) {
         o.sync = Between(label, text, kShortestSync, kLongestSync, "seconds");
     }},
    {"data-dir", ValueKind::Text, "Folder of the journal, a folder per meter", true,
     [](ServeOptions& o, const std::string& label, const std::string& text) {
         o.dataDir = Path(label, text);
     }},
    {"ca-file", ValueKind::Text, "Certificate authorities (PEM) that vouch for the mqtts broker", true,
     [](ServeOptions& o, const std::string& label, const std::string& text) {
         o.caFile = Path(label, text);
     }},
    {"cert-file", ValueKind::Text, "Client certificate (PEM) for mqtts, with --key-file", true,
     [](ServeOptions& o, const std::string& label, const std::string& text) {
         o.certFile = Path(label, text);
     }},
    {"key-file", ValueKind::Text, "Client certificate's private key (PEM)", true,
     [](ServeOptions& o, const std::string& label, const std::string& text) {
         o.keyFile = Path(label, text);
     }},
    {"username", ValueKind::Text, "MQTT user name", true,
     [](ServeOptions& o, const std::string&, const std::string& text) { o.username = text; }},
    {"password", ValueKind::Text, "", false,
     [](ServeOptions& o, const std::string&, const std::string& text) { o.password = text; }},
    {"password-file", ValueKind::Text, "File whose first line is the MQTT password (readable by its owner only)", true,
     [](ServeOptions& o, const std::string& label, const std::string& text) {
         o.passwordFile = Path(label, text);
     }},
    {"ha-discovery", ValueKind::Switch, "Publish Home Assistant discovery configurations", true,
     [](ServeOptions& o, const std::string& label, const std::string& text) {
         o.haDiscovery = Switch(label, text);
     }},
    {"ha-prefix", ValueKind::Text, "Home Assistant's discovery prefix", true,
     [](ServeOptions& o, const std::string& label, const std::string& text) {
         o.haPrefix = TopicPrefix(label, text);
     }},
    {"accept-commands", ValueKind::Switch, "Take set/wavelength and set/name from the broker", true,
     [](ServeOptions& o, const std::string& label, const std::string& text) {
         o.acceptCommands = Switch(label, text);
     }},
    {"metrics-listen", ValueKind::Text, "ADDRESS:PORT of the Prometheus endpoint /metrics", true,
     [](ServeOptions& o, const std::string& label, const std::string& text) {
         ParseListen(text, label);
         o.metricsListen = text;
     }},
};
// clang-format on

// A TOML basic string.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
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

const std::vector<OptionKey>& OptionKeys()
{
    return kKeys;
}

void CheckTogether(const ServeOptions& options)
{
    const bool tls = !options.broker.empty() && ParseBroker(options.broker).tls;
    if (!tls &&
        (!options.caFile.empty() || !options.certFile.empty() || !options.keyFile.empty())) {
        throw UsageError("ca-file, cert-file and key-file are for an mqtts:// broker");
    }
    if (options.certFile.empty() != options.keyFile.empty()) {
        throw UsageError("cert-file and key-file go together");
    }
    if (!options.password.empty() && options.username.empty()) {
        throw UsageError("a password needs a username");
    }
}

std::string EffectiveConfiguration(const ServeOptions& o)
{
    auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return std::string(text);
    };
    auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
    std::string text;
    auto line = [&](const char* key, const std::string& value) {
        text += std::string(key) + " = " + value + "\n";
    };
    auto optional = [&](const char* key, const std::string& value) {
        if (value.empty()) {
            text += std::string("# ") + key + " is not set\n";
        } else {
            line(key, Quoted(value));
        }
    };
    optional("broker", o.broker);
    line("station", Quoted(o.station));
    line("interval", number(o.interval));
    line("sync", number(o.sync));
    line("data-dir", Quoted(o.dataDir.string()));
    optional("ca-file", o.caFile);
    optional("cert-file", o.certFile);
    optional("key-file", o.keyFile);
    optional("username", o.username);
    if (o.password.empty()) {
        text += "# password is not set\n";
    } else {
        line("password", Quoted("********"));
    }
    optional("password-file", o.passwordFile);
    line("ha-discovery", flag(o.haDiscovery));
    line("ha-prefix", Quoted(o.haPrefix));
    line("accept-commands", flag(o.acceptCommands));
    optional("metrics-listen", o.metricsListen);
    return text;
}

}  // namespace tavrin::serve
