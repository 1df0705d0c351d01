// What reaches the collector from the broker, checked before anything is kept: the topic's
// station and serial number, and the payload of a station's status, a meter's state or a
// reading. Anything a station of ours would not send is refused with the reason: bad JSON, a
// missing field, a wrong type, an absurd value, an oversized payload, a segment no station
// makes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::collect {

// Larger payloads are refused unread: a reading is some 150 bytes, a state some 200.
inline constexpr std::size_t kLargestPayload = 4096;
// A station or serial number segment is at most this long.
inline constexpr std::size_t kLongestSegment = 128;
// A meter's name is at most this long, in UTF-8.
inline constexpr std::size_t kLongestName = 256;

// The filters the collector subscribes to.
inline constexpr const char* kStatusFilter = "tavrin/+/status";
inline constexpr const char* kStateFilter = "tavrin/+/+/state";
inline constexpr const char* kReadingFilter = "tavrin/+/+/reading";

struct IncomingTopic {
    enum class Kind { Status, State, Reading };
    Kind kind = Kind::Status;
    std::string station;
    std::string serial;   // empty for a status
    std::string problem;  // why the segments are not a station's; empty when they are
};
// The parts of a topic that the filters above match; nothing for any other topic.
std::optional<IncomingTopic> ParseTopic(std::string_view topic);

struct IncomingReading {
    int64_t seq = 0;                    // the meter's reading count
    int64_t time = 0;                   // when it was taken [ms since 1970, UTC]
    int64_t wavelength = 0;             // working wavelength [nm]
    std::optional<double> power;        // output power [W]; empty: the meter sent no number
    std::optional<double> irradiance;   // irradiance [W/cm^2]; likewise
    std::optional<double> temperature;  // head temperature [deg C]; likewise
};
// {"seq","time","power_W","irradiance_W_per_cm2","temperature_C","wavelength_nm"}; more fields
// are let pass. Nothing, with the reason in `problem`, when it is no reading.
std::optional<IncomingReading> ParseReading(std::string_view payload, std::string& problem);

struct MeterState {
    bool online = false;
    std::string name;     // the user's name for the meter
    std::string payload;  // the whole state, as it came
};
// {"online","serial","name",...}.
std::optional<MeterState> ParseState(std::string_view payload, std::string& problem);

// "online" or "offline": true for online.
std::optional<bool> ParseStatus(std::string_view payload, std::string& problem);

}  // namespace tavrin::collect
