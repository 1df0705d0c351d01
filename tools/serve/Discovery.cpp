/*
 * Turns one meter's card into the messages that describe its sensors to Home Assistant. The device
 * and availability parts are built once and repeated in each message, while a table row supplies
 * what differs between sensors. The sensors share one reading topic, and each picks its value from
 * the payload with its template. Nothing is sent from here: the caller gets topics and payloads.
 */
#include "serve/Discovery.h"

#include "service/Json.h"

namespace tavrin::serve {

using service::JsonObject;
using service::JsonString;

namespace {

struct SensorKind {
    const char* id;           // object id and unique id suffix
    const char* name;         // the sensor's name under its device
    const char* deviceClass;  // Home Assistant's device class
    // UTF-8 text. In the table the degree sign's literal ends before the C, which is also a hex
    // digit and would otherwise be read as part of the escape.
    const char* unit;         // unit of measurement
    // The field names must match those in the reading payload. The irradiance template also
    // converts: 0.05 W/cm^2 becomes 500 W/m^2.
    const char* value;        // template that takes the value from the reading payload
};

// clang-format off
const SensorKind kSensors[] = {
    {"power", "Output power", "power", "W", "{{ value_json.power_W }}"},
    // The meter gives W/cm^2; Home Assistant's irradiance sensors are W/m^2.
    {"irradiance", "Irradiance", "irradiance", "W/m\xC2\xB2",
     "{{ value_json.irradiance_W_per_cm2 * 10000 }}"},
    {"temperature", "Head temperature", "temperature", "\xC2\xB0" "C",
     "{{ value_json.temperature_C }}"},
};
// clang-format on

std::string DevicePayload(const MeterCard& card)
{
    // Home Assistant groups sensors by the device identifier, so it has to be the same in all
    // messages of a meter. It goes in through Raw because it is already a JSON array.
    JsonObject device;
    device.Raw("identifiers", "[" + JsonString("tavrin_" + card.segment) + "]")
        .Text("name", card.name)
        .Text("manufacturer", card.manufacturer)
        .Text("model", card.model)
        .Text("serial_number", card.serial);
    // A version of 0 is left out rather than shown as a number.
    if (card.softwareVersion > 0) {
        device.Text("sw_version", SoftwareVersionText(card.softwareVersion));
    }
    return device.Done();
}

std::string AvailabilityPayload(const Topics& topics, const MeterCard& card)
{
    const std::string station = JsonObject()
                                    .Text("topic", topics.Status())
                                    .Text("payload_available", "online")
                                    .Text("payload_not_available", "offline")
                                    .Done();
    // The state topic carries JSON, unlike the station's bare words, so a template turns its
    // `online` field into the two words Home Assistant expects by default.
    const std::string meter =
        JsonObject()
            .Text("topic", topics.State(card.segment))
            .Text("value_template", "{{ 'online' if value_json.online else 'offline' }}")
            .Done();
    return "[" + station + "," + meter + "]";
}

}  // namespace

std::vector<DiscoveryMessage> DiscoveryMessages(const std::string& prefix, const Topics& topics,
                                                const MeterCard& card)
{
    const std::string node = "tavrin_" + card.segment;
    const std::string device = DevicePayload(card);
    const std::string availability = AvailabilityPayload(topics, card);
    std::vector<DiscoveryMessage> messages;
    for (const SensorKind& sensor : kSensors) {
        // With availability_mode "all", the station and the meter must both be online; either one
        // going offline makes the sensor unavailable.
        const std::string payload = JsonObject()
                                        .Text("name", sensor.name)
                                        .Text("unique_id", node + "_" + sensor.id)
                                        .Text("state_topic", topics.Reading(card.segment))
                                        .Text("value_template", sensor.value)
                                        .Text("device_class", sensor.deviceClass)
                                        .Text("unit_of_measurement", sensor.unit)
                                        .Text("state_class", "measurement")
                                        .Raw("availability", availability)
                                        .Text("availability_mode", "all")
                                        .Raw("device", device)
                                        .Done();
        // For prefix "homeassistant" and segment "123", the power sensor's topic is
        // homeassistant/sensor/tavrin_123/power/config and its unique id is tavrin_123_power.
        messages.push_back({prefix + "/sensor/" + node + "/" + sensor.id + "/config", payload});
    }
    return messages;
}

}  // namespace tavrin::serve
