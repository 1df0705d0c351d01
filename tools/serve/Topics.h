// The station's topics. Every segment built from a station name or a serial number keeps only
// A-Z a-z 0-9 _ and -, so none can hold a wildcard (+ #), a level separator (/) or a NUL, or
// reach another station's or meter's topics.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::serve {

// `text` with every character dropped but A-Z a-z 0-9 _ and -.
std::string SafeSegment(std::string_view text);

// A command from the network: tavrin/<station>/<segment>/set/<setting>.
struct CommandTopic {
    std::string segment;  // the meter's serial number segment, as the topic gave it
    std::string setting;  // "wavelength", "name", or whatever else was sent
};

class Topics {
public:
    explicit Topics(std::string station) : m_root("tavrin/" + station + "/") {}

    std::string Status() const { return m_root + "status"; }
    std::string State(std::string_view segment) const { return Meter(segment, "state"); }
    std::string Reading(std::string_view segment) const { return Meter(segment, "reading"); }
    std::string Result(std::string_view segment) const { return Meter(segment, "result"); }
    // What the station subscribes to when it accepts commands.
    std::string CommandFilter() const { return m_root + "+/set/+"; }
    // The parts of a topic that matched CommandFilter(); nothing for any other topic.
    std::optional<CommandTopic> ParseCommand(std::string_view topic) const;

private:
    std::string Meter(std::string_view segment, const char* leaf) const;
    std::string m_root;  // "tavrin/<station>/"
};

}  // namespace tavrin::serve
