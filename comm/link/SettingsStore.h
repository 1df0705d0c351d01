// The per-user store of named string values that keeps meter names across runs.
//
// The library names the store once at initialisation (company key and application name);
// values are grouped in sections (one per adapter serial number). Values are 8-bit byte
// strings: a store must give back exactly the bytes it was given, except where the system
// keeps wide characters (the Windows registry gives back ASCII unchanged and other bytes as
// the ANSI code page made them). Backends: an INI file per user on Linux and the registry on
// Windows (platform/store/), and an in-memory store in the tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // Chooses where values live, e.g. company "Norvane", application "TavrinComm".
    virtual void Name(std::string_view company, std::string_view application) = 0;
    // The stored value, or nothing when it is missing or the store cannot be read.
    virtual std::optional<std::string> ReadString(std::string_view section,
                                                  std::string_view name) = 0;
    // Stores the value; false when the store could not be written.
    virtual bool WriteString(std::string_view section, std::string_view name,
                             std::string_view value) = 0;
};

}  // namespace tavrin
