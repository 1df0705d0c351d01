// An in-memory settings store for the unit tests: values live as long as the object, so a
// test can build the library object again over the same store, as a restart would find it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/SettingsStore.h"

namespace tavrin::testing {

class MemorySettingsStore : public SettingsStore {
public:
    void Name(std::string_view company, std::string_view application) override;
    std::optional<std::string> ReadString(std::string_view section, std::string_view name) override;
    bool WriteString(std::string_view section, std::string_view name,
                     std::string_view value) override;

    // Unavailable: reads find nothing and writes fail, as with a file that cannot be read.
    bool available = true;
    std::vector<std::pair<std::string, std::string>> namings;           // company, application
    std::map<std::pair<std::string, std::string>, std::string> values;  // (section, name)
    int reads = 0;
    int writes = 0;
};

}  // namespace tavrin::testing
