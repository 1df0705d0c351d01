/*
 * Brings settings from a TOML file and from command line flags into the same apply callbacks, as
 * text. SettingsCommandLine registers the flags first; once the command line has been parsed,
 * Apply sends the file's values through ReadConfigFile and then the given flags, so a flag
 * overrides the file. ValueText turns typed TOML values into the text a flag would have carried,
 * so apply sees one form from both sources. EffectiveConfiguration goes the other way and writes
 * the current values as TOML.
 */
#include "service/Settings.h"

#include <CLI/CLI.hpp>
#include <toml++/toml.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/Errors.h"
#include "service/Places.h"

namespace tavrin::service {

namespace {

using cli::UsageError;

std::string At(const std::filesystem::path& file, const toml::source_region& where)
{
    return file.string() + " line " + std::to_string(where.begin.line);
}

const Setting* FindSetting(const Settings& settings, std::string_view name)
{
    for (const Setting& setting : settings) {
        if (name == setting.key) {
            return &setting;
        }
    }
    return nullptr;
}

// The value as the setting's text, or nothing when its type does not fit the key.
std::optional<std::string> ValueText(const Setting& setting, const toml::node& node)
{
    // value_exact does not convert between TOML types, so a number in quotes is refused for a
    // Number key and a bare number for a Text key.
    switch (setting.kind) {
        case ValueKind::Text:
            if (const auto text = node.value_exact<std::string>()) {
                return *text;
            }
            return std::nullopt;
        case ValueKind::Number:
            // Whole numbers need a try of their own because an exact double does not match a TOML
            // integer: 5 becomes "5" here, while 0.5 takes the branch below.
            if (const auto whole = node.value_exact<int64_t>()) {
                return std::to_string(*whole);
            }
            if (const auto decimal = node.value_exact<double>()) {
                char text[40];
                // Seventeen significant digits bring back the same double when the text is read
                // again.
                std::snprintf(text, sizeof text, "%.17g", *decimal);
                return std::string(text);
            }
            return std::nullopt;
        case ValueKind::Switch:
            if (const auto on = node.value_exact<bool>()) {
                return std::string(*on ? "true" : "false");
            }
            return std::nullopt;
    }
    return std::nullopt;
}

const char* KindName(ValueKind kind)
{
    switch (kind) {
        case ValueKind::Text:
            return "a quoted text";
        case ValueKind::Number:
            return "a number";
        case ValueKind::Switch:
            return "true or false";
    }
    return "";
}

std::string ReadWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw UsageError("cannot read the configuration file " + file.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

void ReadConfigFile(const std::filesystem::path& file, const Settings& settings,
                    const std::string& program, std::set<std::string>& given)
{
    const std::string text = ReadWhole(file);
    toml::table table;
    try {
        table = toml::parse(text, file.string());
    } catch (const toml::parse_error& error) {
        throw UsageError(At(file, error.source()) + ": " + std::string(error.description()));
    }
    for (auto&& [name, node] : table) {
        const Setting* setting = FindSetting(settings, name.str());
        const std::string where = At(file, name.source()) + ": " + std::string(name.str());
        if (setting == nullptr) {
            throw UsageError(where + " is not a setting of " + program);
        }
        const auto value = ValueText(*setting, node);
        if (!value) {
            throw UsageError(where + " must be " + KindName(setting->kind));
        }
        // Asked only for a secret key that is in the file, so a configuration without a password
        // may stay readable by everyone.
        if (setting->secret && OthersMayRead(file)) {
            throw UsageError(where +
                             ": the file holds a password but other users may read it "
                             "(chmod o-r " +
                             file.string() + ")");
        }
        // Settings take effect one by one: when a later key is refused, those before it have been
        // applied already.
        setting->apply(At(file, name.source()) + ": " + setting->key, *value);
        given.insert(setting->key);
    }
}

std::string ReadPasswordFile(const std::filesystem::path& file)
{
    if (OthersMayRead(file)) {
        throw UsageError("password-file " + file.string() +
                         ": other users may read it (chmod o-r " + file.string() + ")");
    }
    std::ifstream in(file, std::ios::binary);
    std::string password;
    // An empty file fails here, while a file whose first line is blank gives an empty password.
    if (!in || !std::getline(in, password)) {
        throw UsageError("password-file " + file.string() + ": cannot be read");
    }
    // Opened as binary, the file keeps the carriage return of a Windows line ending, which would
    // otherwise become part of the password.
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return password;
}

std::string TomlQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string EffectiveConfiguration(const Settings& settings)
{
    std::string text;
    for (const Setting& setting : settings) {
        const std::string value = setting.shown();
        const std::string key = setting.key;
        // Comes before the secret test, so a password that is not set is reported as such instead
        // of masked.
        if (setting.kind == ValueKind::Text && value.empty()) {
            text += "# " + key + " is not set\n";
        } else if (setting.secret) {
            text += key + " = " + TomlQuoted("********") + "\n";
        } else if (setting.kind == ValueKind::Text) {
            text += key + " = " + TomlQuoted(value) + "\n";
        } else {
            text += key + " = " + value + "\n";
        }
    }
    return text;
}

SettingsCommandLine::SettingsCommandLine(CLI::App& command, const Settings& settings,
                                         std::filesystem::path defaultConfig)
    : m_program("tavrin " + command.get_name()), m_defaultConfig(std::move(defaultConfig))
{
    // CLI11 keeps references to the members and map entries given here and fills them while
    // parsing, so this object must stay in place until then. Entries of a std::map do not move as
    // others are added.
    m_configOption = command.add_option(
        "--config", m_config, "TOML configuration file (default " + m_defaultConfig.string() + ")");
    command.add_flag("--check", m_check,
                     "Print the effective configuration (password masked) and exit");
    for (const Setting& setting : settings) {
        if (!setting.flag) {
            continue;
        }
        const std::string name = std::string("--") + setting.key;
        if (setting.kind == ValueKind::Switch) {
            // The exclamation mark makes the --no- form the negative one, which stores false in
            // the same bool.
            m_options[setting.key] = command.add_flag(name + ",!--no-" + setting.key,
                                                      m_switches[setting.key], setting.help);
        } else {
            m_options[setting.key] = command.add_option(name, m_texts[setting.key], setting.help);
        }
    }
}

std::filesystem::path SettingsCommandLine::Apply(const Settings& settings) const
{
    std::filesystem::path read;
    const bool named = m_configOption->count() > 0;
    const std::filesystem::path config = named ? std::filesystem::path(m_config) : m_defaultConfig;
    // A file named with --config is read even if it does not exist, so that the error reaches the
    // user; a missing default file is passed over.
    if (named || std::filesystem::exists(config)) {
        std::set<std::string> fromFile;
        ReadConfigFile(config, settings, m_program, fromFile);
        read = config;
    }
    for (const Setting& setting : settings) {
        const auto option = m_options.find(setting.key);
        // An option not given still has an entry holding false or an empty text, which would
        // overwrite the file's value if applied.
        if (option == m_options.end() || option->second->count() == 0) {
            continue;
        }
        const std::string text = setting.kind == ValueKind::Switch
                                     ? (m_switches.at(setting.key) ? "true" : "false")
                                     : m_texts.at(setting.key);
        setting.apply(std::string("--") + setting.key, text);
    }
    return read;
}

}  // namespace tavrin::service
