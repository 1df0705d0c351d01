#include "store/IniEscape.h"

#include <cstddef>
#include <cstdint>

#include "link/HexDigits.h"

namespace tavrin {

namespace {
// Bytes with a meaning in INI files: section brackets, the key separator, comment starts,
// and the escape character itself.
bool IsSpecial(unsigned char byte)
{
    switch (byte) {
        case '[':
        case ']':
        case '=':
        case ';':
        case '#':
        case '\\':
            return true;
        default:
            return byte < 0x20 || byte > 0x7E;
    }
}
}  // namespace

std::string EscapeIniText(std::string_view bytes)
{
    // Spaces before the first and after the last other byte would be trimmed by a reader.
    const size_t first = bytes.find_first_not_of(' ');
    const size_t last = bytes.find_last_not_of(' ');
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const bool edgeSpace =
            byte == ' ' && (first == std::string_view::npos || i < first || i > last);
        if (IsSpecial(byte) || edgeSpace) {
            text += "\\x" + HexDigits(byte, 2);
        } else {
            text += static_cast<char>(byte);
        }
    }
    return text;
}

std::optional<std::string> UnescapeIniText(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (text.size() - i < 4 || text[i + 1] != 'x') {
            return std::nullopt;
        }
        const auto byte = ParseHexDigits(text.substr(i + 2, 2));
        if (!byte) {
            return std::nullopt;
        }
        bytes += static_cast<char>(*byte);
        i += 3;
    }
    return bytes;
}

}  // namespace tavrin
