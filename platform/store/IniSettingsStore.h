// The per-user settings store on Linux: one INI file per company and application,
// <config home>/<company>/<application>.ini, with one section per group of values.
//
// Reads see either the file before or after a write, never a mixture, because writes
// replace the file whole; they take no lock. Writes read the file, change one line and
// replace it, all under a lock shared with every other process, so two processes naming
// meters at once both keep their names.
#pragma once

#include <optional>
#include <string>

#include "link/SettingsStore.h"

namespace tavrin {

class IniSettingsStore final : public SettingsStore {
public:
    // Resolves the file from the environment (ConfigHome.h). A company or application name
    // that is not a plain file name leaves the store unnamed: reads find nothing and writes
    // fail, rather than a path being built from it.
    void Name(std::string_view company, std::string_view application) override;
    std::optional<std::string> ReadString(std::string_view section, std::string_view name) override;
    bool WriteString(std::string_view section, std::string_view name,
                     std::string_view value) override;

    // The settings file, once named; empty before.
    const std::string& FilePath() const { return m_file; }

private:
    std::string m_directory;
    std::string m_file;
};

}  // namespace tavrin
