/*
 * Turns a broker message's topic and payload into checked values, or refuses it. ParseTopic sorts
 * a topic into status, state or reading, and that kind tells which of the three payload parsers
 * fits. The JSON parsers first take the payload apart through PayloadObject, then fetch one field
 * after another through Field and stop at the first that fails, so `problem` holds a single
 * reason. Nothing is kept between calls, and a value is handed back only when its checks have
 * passed.
 */
#include "collect/Incoming.h"

#include "serve/Topics.h"
#include "service/JsonReader.h"
#include "service/UtcTime.h"

namespace tavrin::collect {

namespace {

using service::JsonMembers;
using service::JsonValue;

constexpr double kColdest = -273.15;           // [deg C]
constexpr double kHottest = 1000.0;            // no head survives this
constexpr int64_t kLongestWavelength = 65535;  // [nm] the meter's field holds no more

// The tests run from cheap to dear: an oversized segment is refused by its length before its
// characters are looked at. A segment passes only when SafeSegment gives it back unchanged. An
// empty result means no problem.
std::string SegmentProblem(std::string_view segment, const char* what)
{
    if (segment.empty()) {
        return std::string("the topic's ") + what + " is empty";
    }
    if (segment.size() > kLongestSegment) {
        return std::string("the topic's ") + what + " is longer than " +
               std::to_string(kLongestSegment) + " characters";
    }
    if (serve::SafeSegment(segment) != segment) {
        return std::string("the topic's ") + what + " has characters other than A-Z a-z 0-9 _ -";
    }
    return {};
}

// The payload's JSON object; nothing, with the problem said, when the payload is too large to
// be read or is not one object.
std::optional<JsonMembers> PayloadObject(std::string_view payload, std::string& problem)
{
    // Checked before parsing, so the parser's work is bounded: 4096 bytes are still parsed, 4097
    // are not.
    if (payload.size() > kLargestPayload) {
        problem = "it is " + std::to_string(payload.size()) + " bytes long, more than " +
                  std::to_string(kLargestPayload);
        return std::nullopt;
    }
    return service::ParseJsonObject(payload, problem);
}

// The pointer leads into `members` and is good only as long as that object lives. A field holding
// JSON null counts as there; only a missing key gives nullptr.
const JsonValue* Field(const JsonMembers& members, const char* key, std::string& problem)
{
    const auto found = members.find(key);
    if (found == members.end()) {
        problem = std::string("it has no ") + key;
        return nullptr;
    }
    return &found->second;
}

// A measured value: a number in [lowest, highest], or null when the meter sent no number.
bool Measured(const JsonMembers& members, const char* key, double lowest, double highest,
              std::optional<double>& value, std::string& problem)
{
    // A missing key refuses the reading, while an explicit null is accepted and leaves `value`
    // empty.
    const JsonValue* field = Field(members, key, problem);
    if (field == nullptr) {
        return false;
    }
    if (field->kind == JsonValue::Kind::Null) {
        value.reset();
        return true;
    }
    value = service::JsonDecimal(*field);
    if (!value) {
        problem =
            std::string(key) + (field->kind == JsonValue::Kind::Number ? " is too large a number"
                                                                       : " is not a number");
        return false;
    }
    // Both limits belong to the range: a temperature of -273.15 passes, -273.16 does not.
    if (*value < lowest || *value > highest) {
        problem = std::string(key) + " " + field->text + " is out of range";
        return false;
    }
    return true;
}

}  // namespace

std::optional<IncomingTopic> ParseTopic(std::string_view topic)
{
    constexpr std::string_view kRoot = "tavrin/";
    // substr stops at the end of a short topic, so "tav" merely compares unequal. Past this test
    // the topic has at least the root's 7 characters, which the substr below needs in order not to
    // throw.
    if (topic.substr(0, kRoot.size()) != kRoot) {
        return std::nullopt;
    }
    std::string_view rest = topic.substr(kRoot.size());
    std::string_view levels[3];
    std::size_t count = 0;
    // "tavrin/lab/A12/reading" gives "lab", "A12" and "reading" with count 3. A slash after the
    // third level refuses the topic, even when nothing follows it.
    while (count < 3) {
        const std::size_t slash = rest.find('/');
        levels[count++] = rest.substr(0, slash);
        if (slash == std::string_view::npos) {
            rest = {};
            break;
        }
        rest = rest.substr(slash + 1);
        if (count == 3) {
            return std::nullopt;  // more levels than any filter has
        }
    }
    IncomingTopic parsed;
    // The number of levels counts as well as the last word: "tavrin/lab/status" is a station's
    // status, but "tavrin/lab/status/reading" is a reading of the meter with serial "status".
    if (count == 2 && levels[1] == "status") {
        parsed.kind = IncomingTopic::Kind::Status;
    } else if (count == 3 && levels[2] == "state") {
        parsed.kind = IncomingTopic::Kind::State;
    } else if (count == 3 && levels[2] == "reading") {
        parsed.kind = IncomingTopic::Kind::Reading;
    } else {
        return std::nullopt;
    }
    // One character more than allowed is kept, so a cut segment of 200 characters is stored as 129
    // and cannot pass for a valid one of 128. The problem is judged on the whole segment.
    parsed.station = std::string(levels[0].substr(0, kLongestSegment + 1));
    parsed.problem = SegmentProblem(levels[0], "station");
    if (count == 3) {
        parsed.serial = std::string(levels[1].substr(0, kLongestSegment + 1));
        // The station's problem comes first; the serial number's is said only when the station is
        // in order.
        if (parsed.problem.empty()) {
            parsed.problem = SegmentProblem(levels[1], "serial number");
        }
    }
    return parsed;
}

std::optional<IncomingReading> ParseReading(std::string_view payload, std::string& problem)
{
    const auto members = PayloadObject(payload, problem);
    if (!members) {
        return std::nullopt;
    }
    IncomingReading reading;
    const JsonValue* seq = Field(*members, "seq", problem);
    if (seq == nullptr) {
        return std::nullopt;
    }
    const auto seqValue = service::JsonWhole(*seq);
    if (!seqValue || *seqValue < 0) {
        problem = "seq is not a whole number of 0 or more";
        return std::nullopt;
    }
    reading.seq = *seqValue;

    const JsonValue* time = Field(*members, "time", problem);
    if (time == nullptr) {
        return std::nullopt;
    }
    // A time that is not a JSON string ends in the same refusal as a text that cannot be parsed.
    const auto span =
        time->kind == JsonValue::Kind::String ? service::ParseIsoTime(time->text) : std::nullopt;
    // A time to the second or finer, with its zone: 2025-03-14T09:26:53.589Z.
    if (!span || !span->zoned || span->length > 1000) {
        problem = "time is not a UTC time like 2025-03-14T09:26:53.589Z";
        return std::nullopt;
    }
    reading.time = span->start;

    const JsonValue* wavelength = Field(*members, "wavelength_nm", problem);
    if (wavelength == nullptr) {
        return std::nullopt;
    }
    const auto nanometres = service::JsonWhole(*wavelength);
    // 65535 passes and 65536 is refused. The message spells the limit out, so it has to change
    // together with kLongestWavelength.
    if (!nanometres || *nanometres < 0 || *nanometres > kLongestWavelength) {
        problem = "wavelength_nm is not a whole number from 0 to 65535";
        return std::nullopt;
    }
    reading.wavelength = *nanometres;

    constexpr double kNoLimit = 1e300;
    // Power and irradiance are held only to a floor of 0. The chain stops at the first failure,
    // which keeps that field's reason in `problem`.
    if (!Measured(*members, "power_W", 0.0, kNoLimit, reading.power, problem) ||
        !Measured(*members, "irradiance_W_per_cm2", 0.0, kNoLimit, reading.irradiance, problem) ||
        !Measured(*members, "temperature_C", kColdest, kHottest, reading.temperature, problem)) {
        return std::nullopt;
    }
    return reading;
}

std::optional<MeterState> ParseState(std::string_view payload, std::string& problem)
{
    const auto members = PayloadObject(payload, problem);
    if (!members) {
        return std::nullopt;
    }
    MeterState state;
    const JsonValue* online = Field(*members, "online", problem);
    if (online == nullptr) {
        return std::nullopt;
    }
    if (online->kind != JsonValue::Kind::Bool) {
        problem = "online is not true or false";
        return std::nullopt;
    }
    state.online = online->boolean;
    // Both texts must be there, but only the name is copied into the state. The size is counted in
    // bytes, so letters outside ASCII use up the limit faster.
    for (const char* key : {"serial", "name"}) {
        const JsonValue* text = Field(*members, key, problem);
        if (text == nullptr) {
            return std::nullopt;
        }
        if (text->kind != JsonValue::Kind::String || text->text.size() > kLongestName) {
            problem = std::string(key) + " is not a text of at most " +
                      std::to_string(kLongestName) + " bytes";
            return std::nullopt;
        }
    }
    // at() finds the key, since the loop above has returned for a payload without a name.
    state.name = members->at("name").text;
    state.payload = std::string(payload);
    return state;
}

std::optional<bool> ParseStatus(std::string_view payload, std::string& problem)
{
    // The payload is the bare word, not JSON, and is compared exactly: "Online" or a trailing
    // newline is refused.
    if (payload == "online" || payload == "offline") {
        return payload == "online";
    }
    problem = "a status is online or offline";
    return std::nullopt;
}

}  // namespace tavrin::collect
