// What the station service says on the network: topic segments that cannot reach another
// topic, JSON that any parser reads whatever bytes a name holds, the payloads' fields and
// units, Home Assistant's configurations, and Prometheus' text format.
#include <gtest/gtest.h>

#include <string>

#include "serve/Discovery.h"
#include "serve/Metrics.h"
#include "serve/Payloads.h"
#include "serve/Topics.h"
#include "service/Json.h"
#include "service/UtcTime.h"

namespace tavrin::serve {
namespace {

using namespace service;

// Characters outside the safe set are dropped, not replaced: the dot goes and the hyphen stays.
// Slash, plus and hash have a meaning in MQTT topics, so one left in a name could change which
// topic is addressed.
TEST(Topics, SegmentsKeepOnlySafeCharacters)
{
    EXPECT_EQ(SafeSegment("lab-pc.local"), "lab-pclocal");
    EXPECT_EQ(SafeSegment("a/b+c#d e"), "abcde");
    // The length is passed because a plain literal would end at the zero byte and the x alone
    // would be tested.
    EXPECT_EQ(SafeSegment(std::string("x\0y", 3)), "xy");
    // Both bytes of the UTF-8 character go. The literal is split so that the f is not read as part
    // of the hex escape.
    EXPECT_EQ(SafeSegment("Pr\xC3\xBC"
                          "f_1"),
              "Prf_1");
    // A name with no safe character gives an empty segment, which ParseCommand refuses in a topic.
    EXPECT_EQ(SafeSegment("+/#"), "");
}

TEST(Topics, CommandTopicsAreTakenApart)
{
    const Topics topics("lab");
    EXPECT_EQ(topics.State("SIM00001"), "tavrin/lab/SIM00001/state");
    // In an MQTT filter a plus matches exactly one level, so this covers each meter and each
    // setting of this station and nothing deeper.
    EXPECT_EQ(topics.CommandFilter(), "tavrin/lab/+/set/+");
    const auto command = topics.ParseCommand("tavrin/lab/SIM00001/set/wavelength");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->segment, "SIM00001");
    EXPECT_EQ(command->setting, "wavelength");
    // Each row breaks one rule: a station that merely begins with the same letters, a topic that
    // is no command, an empty segment, an empty setting, a level too many, and too few levels.
    for (const char* other : {"tavrin/lab2/SIM00001/set/wavelength", "tavrin/lab/SIM00001/state",
                              "tavrin/lab//set/name", "tavrin/lab/SIM00001/set/",
                              "tavrin/lab/SIM00001/set/a/b", "tavrin/lab/status"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(topics.ParseCommand(other));
    }
}

TEST(Json, EscapesEveryTextIntoValidJson)
{
    struct Row {
        std::string text;
        std::string json;
    };
    const Row rows[] = {
        {"plain", "\"plain\""},
        {"quote \" and \\", "\"quote \\\" and \\\\\""},
        {"line\nbreak\t\x01", "\"line\\u000abreak\\u0009\\u0001\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},                // UTF-8 passes
        {"caf\xE9", "\"caf\xC3\xA9\""},                    // a Latin-1 byte becomes its character
        {"\xC3", "\"\xC3\x83\""},                          // a cut sequence too
        {"\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\xC2\x80\""},  // no surrogates in UTF-8
    };
    for (const Row& row : rows) {
        // The expected JSON serves as the trace because it is valid UTF-8 in each row, which the
        // input text is not.
        SCOPED_TRACE(row.json);
        EXPECT_EQ(JsonString(row.text), row.json);
    }
    // JSON has no way to write NaN, so null stands in for the number and the document stays
    // readable.
    EXPECT_EQ(JsonNumber(std::numeric_limits<float>::quiet_NaN()), "null");
    // Nine significant digits are enough to get the same float back, which is why 0.1f shows its
    // rounding.
    EXPECT_EQ(JsonNumber(0.1f), "0.100000001");
}

TEST(Payloads, ReadingHasItsFieldsInSiUnits)
{
    Reading reading;
    reading.seq = 7;
    reading.time = "2025-03-14T09:26:53.589Z";
    reading.power = 0.5f;
    reading.irradiance = 0.25f;
    reading.temperature = 24.5f;
    reading.wavelength = 405;
    // The whole text is compared, so the order of the fields is fixed too, and a field added to
    // the payload has to be added here.
    EXPECT_EQ(ReadingPayload(reading),
              "{\"seq\":7,\"time\":\"2025-03-14T09:26:53.589Z\",\"power_W\":0.5,"
              "\"irradiance_W_per_cm2\":0.25,\"temperature_C\":24.5,\"wavelength_nm\":405}");
}

TEST(Payloads, StateSaysWhatIsKnownAndNullForTheRest)
{
    // Wavelength, software version and head serial are left unset and must appear as null, not
    // vanish, so a subscriber finds the same fields in each state message.
    MeterCard card;
    card.serial = "SIM00001";
    card.name = "Bench \"A\"";
    card.online = true;
    EXPECT_EQ(StatePayload(card),
              "{\"online\":true,\"serial\":\"SIM00001\",\"name\":\"Bench \\\"A\\\"\","
              "\"wavelength_nm\":null,\"software_version\":null,\"head_serial\":null}");
    // Going offline changes only the online flag; what is known of the meter is still reported.
    card.online = false;
    card.wavelength = 365;
    // The version is held in hundredths, 125 for 1.25, and is sent as text, while the head serial
    // stays a number.
    card.softwareVersion = 125;
    card.headSerial = 1001;
    EXPECT_EQ(StatePayload(card),
              "{\"online\":false,\"serial\":\"SIM00001\",\"name\":\"Bench \\\"A\\\"\","
              "\"wavelength_nm\":365,\"software_version\":\"1.25\",\"head_serial\":1001}");
    EXPECT_EQ(ResultPayload("wavelength", false, "out of range"),
              "{\"setting\":\"wavelength\",\"ok\":false,\"error\":\"out of range\"}");
    // On success the error field is still there, as null and not as an empty string.
    EXPECT_EQ(ResultPayload("name", true, ""), "{\"setting\":\"name\",\"ok\":true,\"error\":null}");
}

TEST(Discovery, OneDeviceWithThreeSensors)
{
    MeterCard card;
    card.serial = "SIM00001";
    card.segment = "SIM00001";
    card.name = "Bench A";
    card.manufacturer = "Norvane";
    card.model = "LED Photavo Radiometer";
    card.softwareVersion = 125;
    const auto messages = DiscoveryMessages("homeassistant", Topics("lab"), card);
    // An assertion that stops the test, since the loop below indexes three messages.
    ASSERT_EQ(messages.size(), 3u);
    struct Expected {
        const char* topic;
        const char* fields;
    };
    // The messages must come in this order. Irradiance is published per square centimetre but
    // shown per square metre, so its template multiplies by 10000: 0.25 becomes 2500. The degree
    // sign's literal is split because C is a hex digit.
    const Expected expected[] = {
        {"homeassistant/sensor/tavrin_SIM00001/power/config",
         "\"device_class\":\"power\",\"unit_of_measurement\":\"W\""},
        {"homeassistant/sensor/tavrin_SIM00001/irradiance/config",
         "\"value_template\":\"{{ value_json.irradiance_W_per_cm2 * 10000 }}\","
         "\"device_class\":\"irradiance\",\"unit_of_measurement\":\"W/m\xC2\xB2\""},
        {"homeassistant/sensor/tavrin_SIM00001/temperature/config",
         "\"device_class\":\"temperature\",\"unit_of_measurement\":\"\xC2\xB0"
         "C\""},
    };
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(expected[k].topic);
        EXPECT_EQ(messages[k].topic, expected[k].topic);
        const std::string& payload = messages[k].payload;
        // Parts are searched for, so their order in the payload is free, but the text within each
        // is fixed. Availability names two topics, the station's status and the meter's state;
        // with the mode all, Home Assistant shows the sensor as available only while both say so.
        for (const std::string& part :
             {std::string(expected[k].fields), std::string("\"state_class\":\"measurement\""),
              std::string("\"state_topic\":\"tavrin/lab/SIM00001/reading\""),
              std::string("{\"topic\":\"tavrin/lab/status\",\"payload_available\":\"online\","
                          "\"payload_not_available\":\"offline\"}"),
              std::string("\"topic\":\"tavrin/lab/SIM00001/state\""),
              std::string("\"availability_mode\":\"all\""),
              std::string("\"device\":{\"identifiers\":[\"tavrin_SIM00001\"],\"name\":\"Bench A\","
                          "\"manufacturer\":\"Norvane\",\"model\":\"LED Photavo Radiometer\","
                          "\"serial_number\":\"SIM00001\",\"sw_version\":\"1.25\"}")}) {
            EXPECT_NE(payload.find(part), std::string::npos) << part << "\nin " << payload;
        }
    }
}

TEST(Metrics, BaseUnitsAndEscapedLabels)
{
    BoardEntry meter;
    meter.card.serial = "SIM00001";
    // The name holds quotes and ends in a backslash. Unescaped, that backslash would swallow the
    // label's closing quote.
    meter.card.name = "Bench \"A\"\\";
    meter.card.wavelength = 405;
    meter.card.online = true;
    // The backlog is what was written less what was acknowledged: 12 - 10 = 2.
    meter.written = 12;
    meter.acknowledged = 10;
    meter.haveValues = true;
    meter.power = 0.5f;
    meter.irradiance = 0.25f;
    meter.temperature = 24.5f;
    // haveValues is left at its default, so this entry stands for a meter that is known but has
    // not measured yet.
    BoardEntry silent;
    silent.card.serial = "SIM00002";
    silent.card.name = "SIM00002";
    const std::string text = MetricsText("lab", {{"SIM00001", meter}, {"SIM00002", silent}}, true);
    const std::string labels =
        "{station=\"lab\",serial=\"SIM00001\",name=\"Bench \\\"A\\\"\\\\\",wavelength=\"405\"}";
    for (const std::string& line :
         {"tavrin_optical_power_watts" + labels + " 0.5",
          "tavrin_irradiance_watts_per_square_meter" + labels + " 2500",
          "tavrin_head_temperature_celsius" + labels + " 24.5", "tavrin_meter_up" + labels + " 1",
          "tavrin_readings_total" + labels + " 12", "tavrin_mqtt_backlog_readings" + labels + " 2",
          std::string("tavrin_mqtt_connected{station=\"lab\"} 1"),
          std::string("# TYPE tavrin_readings_total counter")}) {
        // The newline belongs to the search, so a longer number that merely begins with the
        // expected one does not match.
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\nin\n" << text;
    }
    // A meter that has given no reading has no values to show, but is counted.
    EXPECT_EQ(text.find("tavrin_optical_power_watts{station=\"lab\",serial=\"SIM00002\""),
              std::string::npos);
    EXPECT_NE(text.find("tavrin_meter_up{station=\"lab\",serial=\"SIM00002\""), std::string::npos);
}

TEST(UtcTime, MillisecondsInUtc)
{
    using namespace std::chrono;
    // The extra 999 microseconds are cut off, not rounded: 589.999 ms must read .589. Rounding
    // could carry a reading taken just before midnight into the next day.
    const auto when = sys_days{year{2025} / 3 / 14} + hours{9} + minutes{26} + seconds{53} +
                      milliseconds{589} + microseconds{999};
    EXPECT_EQ(UtcTimeText(when), "2025-03-14T09:26:53.589Z");
    EXPECT_EQ(DayOf(UtcTimeText(when)), "2025-03-14");
    EXPECT_TRUE(IsUtcTimeText("2025-03-14T09:26:53.589Z"));
    // The milliseconds are part of the required shape, so a time without them is refused even
    // though it is a valid time.
    EXPECT_FALSE(IsUtcTimeText("2025-03-14T09:26:53Z"));
}

}  // namespace
}  // namespace tavrin::serve
