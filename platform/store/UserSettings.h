// The per-user settings store of the shipped library.
#pragma once

#include <memory>

#include "link/SettingsStore.h"

namespace tavrin {

std::unique_ptr<SettingsStore> CreateUserSettingsStore();

}  // namespace tavrin
