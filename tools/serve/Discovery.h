// Home Assistant's MQTT discovery: one retained configuration message per sensor of a meter
// (power, irradiance, temperature), which makes the meter a device there with three sensors.
// Home Assistant announces "online" on <prefix>/status when it starts; the configurations are
// then published again, so that it finds them even on a broker that lost its retained ones.
#pragma once

#include <string>
#include <vector>

#include "serve/MeterCard.h"
#include "serve/Topics.h"

namespace tavrin::serve {

struct DiscoveryMessage {
    std::string topic;    // <prefix>/sensor/tavrin_<serial>/<sensor>/config
    std::string payload;  // the sensor's configuration, JSON
};

std::vector<DiscoveryMessage> DiscoveryMessages(const std::string& prefix, const Topics& topics,
                                                const MeterCard& card);

// Where Home Assistant announces itself.
inline std::string DiscoveryStatusTopic(const std::string& prefix)
{
    return prefix + "/status";
}

}  // namespace tavrin::serve
