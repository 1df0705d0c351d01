// The settings of a long-running command (tavrin serve, tavrin collect): each is a key of its
// TOML configuration file and, but for the password, a flag of the same name, checked alike
// from both; flags win over the file. For example:
//
//   broker = "mqtts://broker.lab:8883"
//   interval = 0.5
//   ha-discovery = true
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tavrin::service {

enum class ValueKind { Text, Number, Switch };

// One setting, bound to the options it fills.
struct Setting {
    const char* key;
    ValueKind kind;
    const char* help;
    bool flag;  // also on the command line, as --<key> (a switch also as --no-<key>)
    // Takes the value's text ("true"/"false" for a switch) into the options. Throws UsageError
    // with a message that starts with `label` when the value is not accepted.
    std::function<void(const std::string& label, const std::string& text)> apply;
    // The value now as the file would hold it, unquoted; empty when a text is not set.
    std::function<std::string()> shown;
    bool secret = false;  // never shown: the password
};
using Settings = std::vector<Setting>;

// Takes the file's settings and adds their keys to `given`. Throws UsageError naming the file,
// the line and the key for a file that does not parse, an unknown key, a value of the wrong
// type or out of range, and a password in a file that other users may read. `program` ("tavrin
// serve") names whose settings they are.
void ReadConfigFile(const std::filesystem::path& file, const Settings& settings,
                    const std::string& program, std::set<std::string>& given);

// The first line of a password file. Throws UsageError when other users may read the file or
// it cannot be read.
std::string ReadPasswordFile(const std::filesystem::path& file);

// The settings as a configuration file would hold them, a secret masked.
std::string EffectiveConfiguration(const Settings& settings);

// A TOML basic string, quotes included.
std::string TomlQuoted(const std::string& text);

// The command line of such a command: --config FILE, --check and a flag per setting.
class SettingsCommandLine {
public:
    // `settings` gives the keys and their help; `defaultConfig` is read when it exists and no
    // --config is given.
    SettingsCommandLine(CLI::App& command, const Settings& settings,
                        std::filesystem::path defaultConfig);

    // Applies the configuration file, then the flags given, to `settings`. Returns the file
    // read, or an empty path when none was.
    std::filesystem::path Apply(const Settings& settings) const;
    // --check: print the effective configuration and exit.
    bool Check() const { return m_check; }

private:
    std::string m_program;  // "tavrin serve": whose settings a file holds
    std::filesystem::path m_defaultConfig;
    std::string m_config;
    CLI::Option* m_configOption = nullptr;
    bool m_check = false;
    std::map<std::string, std::string> m_texts;
    std::map<std::string, bool> m_switches;
    std::map<std::string, CLI::Option*> m_options;
};

}  // namespace tavrin::service
