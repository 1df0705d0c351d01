// The station service's log: one line per event on stderr, which the service manager keeps
// (systemd's journal) or the console shows. Any thread may log.
#pragma once

#include <string>

namespace tavrin::serve {

void Log(const std::string& line);

}  // namespace tavrin::serve
