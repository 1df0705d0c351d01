// Where the long-running commands look by default, and what they ask of the system about
// files. Places.cpp holds the Linux rules, PlacesWindows.cpp the Windows ones.
#pragma once

#include <filesystem>
#include <string>

namespace tavrin::service {

// The folder of what the commands keep (journals, the collector's database):
// $XDG_STATE_HOME/tavrin (~/.local/state/tavrin) on Linux,
// %LOCALAPPDATA%\Norvane\TavrinComm on Windows.
std::filesystem::path StateFolder();

// The folder of their configuration files: $XDG_CONFIG_HOME/tavrin (~/.config/tavrin) on
// Linux, %APPDATA%\Norvane\TavrinComm on Windows.
std::filesystem::path ConfigFolder();

// The computer's name, for the default station name.
std::string HostName();

// True when users other than the file's owner and group may read it. Windows keeps access in
// lists that this does not judge: there it is always false.
bool OthersMayRead(const std::filesystem::path& file);

}  // namespace tavrin::service
