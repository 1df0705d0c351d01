/*
 * Makes CreateUserSettingsStore hand out a new RegistrySettingsStore on each call.
 */
#include "settings/RegistrySettingsStore.h"
#include "settings/UserSettings.h"

namespace tavrin {

std::unique_ptr<SettingsStore> CreateUserSettingsStore()
{
    return std::make_unique<RegistrySettingsStore>();
}

}  // namespace tavrin
