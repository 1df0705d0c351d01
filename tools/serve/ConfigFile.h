// The configuration file, TOML: the keys of OptionKeys() at its top level, e.g.
//
//   broker = "mqtts://broker.lab:8883"
//   interval = 0.5
//   ha-discovery = true
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "serve/ServeOptions.h"

namespace tavrin::serve {

// Takes the file's settings into `options` and adds their keys to `given`. Throws UsageError
// naming the file, the line and the key for a file that does not parse, an unknown key, a
// value of the wrong type or out of range, and a password in a file that other users may read.
void ReadConfigFile(const std::filesystem::path& file, ServeOptions& options,
                    std::set<std::string>& given);

// The first line of a password file. Throws UsageError when other users may read the file or
// it cannot be read.
std::string ReadPasswordFile(const std::filesystem::path& file);

}  // namespace tavrin::serve
