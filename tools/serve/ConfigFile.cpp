/*
 * Reads the TOML configuration file and the password file. ReadConfigFile parses the whole text
 * and takes each top-level key down one path: find its OptionKey, turn the value into text with
 * ValueText, check who may read a password, then let the key's own apply set it in the options.
 * Complaints raised here are UsageErrors, and those about syntax or a key carry the file and line
 * that At builds.
 */
#include "serve/ConfigFile.h"

#include <toml++/toml.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/Errors.h"
#include "serve/ServePlaces.h"

namespace tavrin::serve {

namespace {

using cli::UsageError;

std::string At(const std::filesystem::path& file, const toml::source_region& where)
{
    return file.string() + " line " + std::to_string(where.begin.line);
}

const OptionKey* FindKey(std::string_view name)
{
    for (const OptionKey& key : OptionKeys()) {
        if (name == key.key) {
            return &key;
        }
    }
    return nullptr;
}

// The value as the option's text, or nothing when its type does not fit the key.
std::optional<std::string> ValueText(const OptionKey& key, const toml::node& node)
{
    // value_exact does not convert between types, so a quoted "5" for a Number key, or a bare 5
    // for a Text key, gives nothing and the caller refuses it.
    switch (key.kind) {
        case ValueKind::Text:
            if (const auto text = node.value_exact<std::string>()) {
                return *text;
            }
            return std::nullopt;
        case ValueKind::Number:
            if (const auto whole = node.value_exact<int64_t>()) {
                return std::to_string(*whole);
            }
            // An exact double does not match a TOML integer, hence the two tries: 2 becomes "2"
            // and 0.5 becomes "0.5". Seventeen significant digits are enough to get the same
            // double back from the text.
            if (const auto decimal = node.value_exact<double>()) {
                char text[40];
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
    // An empty file gives an empty text, which parses to a table without keys and so sets nothing.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

void ReadConfigFile(const std::filesystem::path& file, ServeOptions& options,
                    std::set<std::string>& given)
{
    const std::string text = ReadWhole(file);
    toml::table table;
    try {
        table = toml::parse(text, file.string());
    } catch (const toml::parse_error& error) {
        throw UsageError(At(file, error.source()) + ": " + std::string(error.description()));
    }
    // toml++ keeps a table sorted by key, so of several bad keys the first by name is reported,
    // not the first by line. Settings applied before it stay in `options`.
    for (auto&& [name, node] : table) {
        const OptionKey* key = FindKey(name.str());
        const std::string where = At(file, name.source()) + ": " + std::string(name.str());
        if (key == nullptr) {
            throw UsageError(where + " is not a setting of tavrin serve");
        }
        const auto value = ValueText(*key, node);
        if (!value) {
            throw UsageError(where + " must be " + KindName(key->kind));
        }
        // Comes before apply, so a password refused here does not reach the options. The message
        // names the key and not its value.
        if (name.str() == "password" && OthersMayRead(file)) {
            throw UsageError(where +
                             ": the file holds a password but other users may read it "
                             "(chmod o-r " +
                             file.string() + ")");
        }
        key->apply(options, At(file, name.source()) + ": " + key->key, *value);
        given.insert(key->key);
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
    // An empty file fails here because getline finds nothing to read, while a blank first line
    // gives an empty password.
    if (!in || !std::getline(in, password)) {
        throw UsageError("password-file " + file.string() + ": cannot be read");
    }
    // getline drops only the line feed, so a file with CR LF line ends would leave a carriage
    // return on the password. Other blanks count as part of it.
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return password;
}

}  // namespace tavrin::serve
