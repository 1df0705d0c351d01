// How a command reaches the MQTT broker: its address, TLS files, user name and password, the
// same settings and checks for every command that talks to a broker.
#pragma once

#include <string>

#include "mqtt/MqttLink.h"
#include "service/Settings.h"

namespace tavrin::mqtt {

struct BrokerOptions {
    std::string url;           // mqtt://HOST[:PORT] or mqtts://HOST[:PORT]; empty: none
    std::string caFile;        // certificate authorities that vouch for an mqtts broker
    std::string certFile;      // client certificate for mqtts, with keyFile
    std::string keyFile;       // its private key
    std::string username;      // MQTT user name
    std::string password;      // configuration file or TAVRIN_MQTT_PASSWORD only, never a flag
    std::string passwordFile;  // a file that holds the password (its first line)
};

// The settings broker, ca-file, cert-file, key-file, username, password (file only) and
// password-file, bound to `options`.
service::Settings BrokerSettings(BrokerOptions& options);

// The password from TAVRIN_MQTT_PASSWORD, which wins, or else from the password file. Throws
// UsageError when the file may be read by others or cannot be read.
void TakePassword(BrokerOptions& options);

// The checks that concern several of them. Throws UsageError.
void CheckBroker(const BrokerOptions& options);

// The connection's settings for these options under `clientId`.
LinkSettings LinkSettingsOf(const BrokerOptions& options, const std::string& clientId);

// Fails with CommandError when a TLS file named cannot be read.
void CheckTlsFilesReadable(const BrokerOptions& options);

}  // namespace tavrin::mqtt
