/*
 * Supplies the settings store as an in-memory map keyed by section and name. Values belong to one
 * store object and are lost with it.
 */
#include "settings/UserSettings.h"

#include <map>

namespace tavrin {

namespace {
// Keeps names for the life of the process only, until the INI store is in place.
class ProcessSettingsStore final : public SettingsStore {
public:
    // Both names are ignored, so renaming the store leaves its values in place.
    void Name(std::string_view, std::string_view) override {}
    std::optional<std::string> ReadString(std::string_view section,
                                          std::string_view name) override
    {
        auto found = values_.find(Key(section, name));
        if (found == values_.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    bool WriteString(std::string_view section, std::string_view name,
                     std::string_view value) override
    {
        values_[Key(section, name)] = std::string(value);
        return true;
    }

private:
    static std::pair<std::string, std::string> Key(std::string_view section, std::string_view name)
    {
        // A pair keeps ("a", "bc") and ("ab", "c") apart, which joined text would not.
        return {std::string(section), std::string(name)};
    }
    std::map<std::pair<std::string, std::string>, std::string> values_;
};
}  // namespace

std::unique_ptr<SettingsStore> CreateUserSettingsStore()
{
    // Each call returns a separate, empty store.
    return std::make_unique<ProcessSettingsStore>();
}

}  // namespace tavrin
