// Commands whose text carries a secret. Such a frame is never stored beyond its exchange, and
// the trace shows only the command's name.
#pragma once

#include <string_view>

#include "link/ResponseCode.h"

namespace tavrin {

// The service access command: its stem "Psw=" and the 11 characters of the service password.
inline constexpr std::string_view kPasswordCommand = CommandStem(response::Password);

}  // namespace tavrin
