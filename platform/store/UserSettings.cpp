/*
 * Makes the settings store an INI file, unnamed until Name() is called.
 */
#include "store/UserSettings.h"

#include "store/IniSettingsStore.h"

namespace tavrin {

std::unique_ptr<SettingsStore> CreateUserSettingsStore()
{
    return std::make_unique<IniSettingsStore>();
}

}  // namespace tavrin
