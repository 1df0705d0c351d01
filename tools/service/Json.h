// JSON objects for the payloads, written by hand: a handful of flat fields does not need a
// library, but every text goes through one escaping function.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin::service {

// `text` as a JSON string, quotes included. Valid UTF-8 passes as it is; any other byte is
// taken as the Latin-1 character of its value (meter names are bytes, see SetDeviceName).
std::string JsonString(std::string_view text);

// Length of the valid UTF-8 sequence that starts at text[i] (1 for ASCII), or 0 when none does:
// a stray continuation byte, an overlong form, a surrogate or a code past U+10FFFF.
std::size_t Utf8Length(std::string_view text, std::size_t i);

// A float written with enough digits to read back bit for bit; null when it is no number.
std::string JsonNumber(float value);

class JsonObject {
public:
    JsonObject& Text(std::string_view key, std::string_view value);
    JsonObject& Number(std::string_view key, float value);
    JsonObject& Whole(std::string_view key, int64_t value);
    JsonObject& Bool(std::string_view key, bool value);
    JsonObject& Null(std::string_view key);
    // A value already written as JSON (an object or an array).
    JsonObject& Raw(std::string_view key, std::string_view json);
    std::string Done() const { return m_text + "}"; }

private:
    void Key(std::string_view key);
    std::string m_text = "{";
};

}  // namespace tavrin::service
