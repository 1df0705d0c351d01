/*
 * Reduces names to topic segments, builds topics under the station's root and splits a command
 * topic into meter and setting, which is passed on as sent, known or not.
 */
#include "serve/Topics.h"

namespace tavrin::serve {

std::string SafeSegment(std::string_view text)
{
    std::string safe;
    for (char c : text) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (kept) {
            safe += c;
        }
    }
    return safe;
}

std::string Topics::Meter(std::string_view segment, const char* leaf) const
{
    return m_root + std::string(segment) + "/" + leaf;
}

std::optional<CommandTopic> Topics::ParseCommand(std::string_view topic) const
{
    // The root ends in '/', so "tavrin/lab/" does not match a topic of station "lab2".
    if (topic.substr(0, m_root.size()) != m_root) {
        return std::nullopt;
    }
    const std::string_view rest = topic.substr(m_root.size());
    const std::size_t slash = rest.find('/');
    constexpr std::string_view kSet = "/set/";
    if (slash == std::string_view::npos || rest.substr(slash, kSet.size()) != kSet) {
        return std::nullopt;
    }
    const std::string_view setting = rest.substr(slash + kSet.size());
    // The filter's + also matches an empty level, so empty parts are refused here. After the root,
    // "123/set/name" gives "123" and "name".
    if (slash == 0 || setting.empty() || setting.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    return CommandTopic{std::string(rest.substr(0, slash)), std::string(setting)};
}

}  // namespace tavrin::serve
