/*
 * Makes the settings store the Windows registry, unnamed until Name() is called.
 */
#include "store/RegistrySettingsStore.h"
#include "store/UserSettings.h"

namespace tavrin {

std::unique_ptr<SettingsStore> CreateUserSettingsStore()
{
    return std::make_unique<RegistrySettingsStore>();
}

}  // namespace tavrin
