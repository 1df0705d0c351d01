// Where the station service looks by default, and what it asks of the system about files.
// ServePlaces.cpp holds the Linux rules, ServePlacesWindows.cpp the Windows ones.
#pragma once

#include <filesystem>
#include <string>

namespace tavrin::serve {

// $XDG_STATE_HOME/tavrin/readings (~/.local/state/...) on Linux,
// %LOCALAPPDATA%\Norvane\TavrinComm\readings on Windows.
std::filesystem::path DefaultDataDir();

// $XDG_CONFIG_HOME/tavrin/serve.toml (~/.config/...) on Linux,
// %APPDATA%\Norvane\TavrinComm\serve.toml on Windows.
std::filesystem::path DefaultConfigFile();

// The computer's name, for the default station name.
std::string HostName();

// True when users other than the file's owner and group may read it. Windows keeps access in
// lists that this does not judge: there it is always false.
bool OthersMayRead(const std::filesystem::path& file);

}  // namespace tavrin::serve
