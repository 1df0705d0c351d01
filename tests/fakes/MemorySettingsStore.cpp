/*
 * Keeps settings in a map keyed by section and name and counts reads and writes; while the store
 * is unavailable, calls still count but leave the values untouched.
 */
#include "fakes/MemorySettingsStore.h"

namespace tavrin::testing {

void MemorySettingsStore::Name(std::string_view company, std::string_view application)
{
    namings.emplace_back(company, application);
}

std::optional<std::string> MemorySettingsStore::ReadString(std::string_view section,
                                                           std::string_view name)
{
    ++reads;
    if (!available) {
        return std::nullopt;
    }
    const auto found = values.find({std::string(section), std::string(name)});
    if (found == values.end()) {
        return std::nullopt;
    }
    // A value stored as empty text comes back as an empty string, which differs from the nullopt
    // of a missing entry.
    return found->second;
}

bool MemorySettingsStore::WriteString(std::string_view section, std::string_view name,
                                      std::string_view value)
{
    ++writes;
    if (!available) {
        return false;
    }
    values[{std::string(section), std::string(name)}] = std::string(value);
    return true;
}

}  // namespace tavrin::testing
