// Where per-user configuration lives: $XDG_CONFIG_HOME, else ~/.config.
#pragma once

#include <optional>
#include <string>

namespace tavrin {

// The directory, or nothing when neither the environment nor the password database names a
// home. XDG_CONFIG_HOME counts only when it is an absolute path (relative ones are ignored, as
// the base-directory convention asks); the home is $HOME, else the user's password entry.
std::optional<std::string> UserConfigHome();

}  // namespace tavrin
