// The log of a long-running command (tavrin serve, tavrin collect): one line per event on
// stderr, which the service manager keeps (systemd's journal) or the console shows. Any thread
// may log.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::service {

// The name every line starts with, "tavrin serve" say; set once, before any thread logs.
void SetLogName(const std::string& name);

void Log(const std::string& line);

// Text from the network as a log line shows it: at most 40 characters, one line (a control
// character as '?'), "..." after a text that was cut.
std::string Shown(std::string_view text);

}  // namespace tavrin::service
