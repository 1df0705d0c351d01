// The per-user settings store on Windows: the current user's registry. Section S of a store
// named (company, application) is the key HKEY_CURRENT_USER\Software\<company>\<application>\S,
// and each value a string value (REG_SZ) in it.
//
// Key names. A section is an adapter's serial number: bytes the adapter reports. A backslash
// in it would lead into another key, so every byte outside printable ASCII, the backslash and
// the escape character % are written as %HH; the rest stay as they are, so an ordinary serial
// number (digits and capitals) is its own key name, where other programs keeping names under
// that key look for it. Value names are escaped the same way. An empty section would be the
// application's key itself and is refused. Key names compare without regard to case, as
// everywhere in the registry.
//
// Values. Windows keeps them as wide characters: bytes are widened by the calling thread's
// ANSI code page when written, and each character comes back as its low 8 bits. So ASCII
// comes back unchanged, and other bytes as that code page makes them (in code page 1252, 0x80
// is the euro sign U+20AC and comes back as 0xAC).
#pragma once

#include <string>

#include "link/SettingsStore.h"

namespace tavrin {

class RegistrySettingsStore final : public SettingsStore {
public:
    // A company or application name that is empty or holds a backslash leaves the store
    // unnamed: reads find nothing and writes fail.
    void Name(std::string_view company, std::string_view application) override;
    std::optional<std::string> ReadString(std::string_view section, std::string_view name) override;
    bool WriteString(std::string_view section, std::string_view name,
                     std::string_view value) override;

private:
    // The key of a section below HKEY_CURRENT_USER; empty when there is none.
    std::wstring SectionKey(std::string_view section) const;

    std::wstring m_applicationKey;  // Software\<company>\<application>; empty until named
};

}  // namespace tavrin
