/*
 * Writes JSON text: JsonString and JsonNumber render single values, and JsonObject appends members
 * to a text that starts with the opening brace. Each member begins with Key(), which sets the
 * comma and escapes the key. Neither repeated keys nor the text given to Raw() are checked, so
 * both are up to the caller.
 */
#include "service/Json.h"

#include <cmath>
#include <cstdio>

namespace tavrin::service {

// The caller must pass an i below text.size(), as the lead byte is read without a check.
std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    uint32_t lowest = 0;
    if (lead < 0x80) {
        return 1;
    }
    // C0 and C1 could only begin overlong forms, and F5 and above only codes past U+10FFFF, so
    // neither counts as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    // The mask keeps the lead's own code bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4. E2 82 AC
    // gives 0x2, then 0x82, then 0x20AC.
    uint32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
            ++i;
        } else if (const std::size_t length = Utf8Length(text, i); length > 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Byte E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | c >> 6);  // the Latin-1 character, in UTF-8
            out += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        }
    }
    out += '"';
    return out;
}

std::string JsonNumber(float value)
{
    // JSON has no way to write NaN or infinity.
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

void JsonObject::Key(std::string_view key)
{
    // The text starts as "{", so a longer one already holds a member and needs a comma.
    if (m_text.size() > 1) {
        m_text += ',';
    }
    m_text += JsonString(key);
    m_text += ':';
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view value)
{
    Key(key);
    m_text += JsonString(value);
    return *this;
}

JsonObject& JsonObject::Number(std::string_view key, float value)
{
    Key(key);
    m_text += JsonNumber(value);
    return *this;
}

JsonObject& JsonObject::Whole(std::string_view key, int64_t value)
{
    Key(key);
    m_text += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Bool(std::string_view key, bool value)
{
    Key(key);
    m_text += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Null(std::string_view key)
{
    Key(key);
    m_text += "null";
    return *this;
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json)
{
    Key(key);
    m_text += json;
    return *this;
}

}  // namespace tavrin::service
