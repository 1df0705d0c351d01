// Network addresses as users write them: the broker's URL and a listening ADDRESS:PORT.
#pragma once

#include <string>

namespace tavrin::mqtt {

// A broker address taken apart.
struct BrokerAddress {
    bool tls = false;  // mqtts://
    std::string host;
    int port = 0;
};
// mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883). Throws UsageError with a message
// that starts with `label`.
BrokerAddress ParseBroker(const std::string& url, const std::string& label = "broker");

// ADDRESS:PORT ([v6 address]:PORT) taken apart.
struct ListenAddress {
    std::string host;
    int port = 0;
};
ListenAddress ParseListen(const std::string& text, const std::string& label = "metrics-listen");

}  // namespace tavrin::mqtt
