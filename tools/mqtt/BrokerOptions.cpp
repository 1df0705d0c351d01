/*
 * Binds the broker settings to a BrokerOptions, completes and checks it, and turns it into the
 * settings of a link. The setters and getters hold references into the options, which must outlive
 * the returned settings and stay where they are. TakePassword belongs after the settings are read
 * and before CheckBroker, which can otherwise not see a password from the environment or a file.
 * LinkSettingsOf comes last and needs a broker URL, since an empty one makes ParseBroker throw.
 */
#include "mqtt/BrokerOptions.h"

#include <cstdlib>
#include <fstream>

#include "app/Errors.h"
#include "mqtt/Addresses.h"

namespace tavrin::mqtt {

namespace {

using cli::UsageError;
using service::Setting;
using service::ValueKind;

std::string Path(const std::string& label, const std::string& text)
{
    if (text.empty()) {
        throw UsageError(label + ": an empty path names no file");
    }
    return text;
}

// A text setting held in `field`, taken as it is or through `check`.
Setting TextSetting(const char* key, const char* help, std::string& field,
                    std::string (*check)(const std::string& label, const std::string& text))
{
    return {key,
            ValueKind::Text,
            help,
            true,
            [&field, check](const std::string& label, const std::string& text) {
                // A check that throws does so before the assignment, so the field keeps its
                // earlier value.
                field = check != nullptr ? check(label, text) : text;
            },
            [&field] { return field; }};
}

}  // namespace

service::Settings BrokerSettings(BrokerOptions& o)
{
    // Written out because it differs from what TextSetting builds: the fourth value is false, and
    // it is marked secret.
    Setting password{"password",
                     ValueKind::Text,
                     "",
                     false,
                     [&o](const std::string&, const std::string& text) { o.password = text; },
                     [&o] { return o.password; }};
    password.secret = true;
    return {
        {"broker", ValueKind::Text,
         "The MQTT broker: mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883, TLS)", true,
         [&o](const std::string& label, const std::string& text) {
             // Called for its exception alone. The URL is kept as text and parsed again when the
             // address is needed.
             ParseBroker(text, label);
             o.url = text;
         },
         [&o] { return o.url; }},
        TextSetting("ca-file", "Certificate authorities (PEM) that vouch for the mqtts broker",
                    o.caFile, Path),
        TextSetting("cert-file", "Client certificate (PEM) for mqtts, with --key-file", o.certFile,
                    Path),
        TextSetting("key-file", "Client certificate's private key (PEM)", o.keyFile, Path),
        TextSetting("username", "MQTT user name", o.username, nullptr),
        password,
        TextSetting("password-file",
                    "File whose first line is the MQTT password (readable by its owner only)",
                    o.passwordFile, Path),
    };
}

void TakePassword(BrokerOptions& options)
{
    // A variable that is set but empty counts as not set, so the password file still gets its
    // turn. With neither, a password from the settings stays; with either, it is replaced.
    if (const char* password = std::getenv("TAVRIN_MQTT_PASSWORD");
        password != nullptr && password[0] != '\0') {
        options.password = password;
    } else if (!options.passwordFile.empty()) {
        options.password = service::ReadPasswordFile(options.passwordFile);
    }
}

void CheckBroker(const BrokerOptions& options)
{
    // No URL counts as no TLS, so TLS files without a broker are refused as well; the empty test
    // keeps ParseBroker from throwing its own error.
    const bool tls = !options.url.empty() && ParseBroker(options.url).tls;
    if (!tls &&
        (!options.caFile.empty() || !options.certFile.empty() || !options.keyFile.empty())) {
        throw UsageError("ca-file, cert-file and key-file are for an mqtts:// broker");
    }
    // Unequal means that just one of the two is given; both or neither pass.
    if (options.certFile.empty() != options.keyFile.empty()) {
        throw UsageError("cert-file and key-file go together");
    }
    if (!options.password.empty() && options.username.empty()) {
        throw UsageError("a password needs a username");
    }
}

// The will topic and cleanSession keep their defaults, no will and a clean session; a caller that
// wants others sets them on the result.
LinkSettings LinkSettingsOf(const BrokerOptions& options, const std::string& clientId)
{
    LinkSettings settings;
    settings.address = ParseBroker(options.url);
    settings.clientId = clientId;
    settings.username = options.username;
    settings.password = options.password;
    settings.caFile = options.caFile;
    settings.certFile = options.certFile;
    settings.keyFile = options.keyFile;
    return settings;
}

void CheckTlsFilesReadable(const BrokerOptions& options)
{
    for (const auto& [key, file] :
         {std::pair<const char*, const std::string&>{"ca-file", options.caFile},
          {"cert-file", options.certFile},
          {"key-file", options.keyFile}}) {
        // Opening the file is the whole test: its content is not looked at, so a malformed
        // certificate is not noticed here.
        if (!file.empty() && !std::ifstream(file)) {
            throw cli::CommandError(std::string(key) + ": cannot read " + file);
        }
    }
}

}  // namespace tavrin::mqtt
