// Escaping of section names and values in the per-user INI file.
//
// Serial numbers come from adapters and names from callers: both are arbitrary bytes. Written
// as they are, a "]" or a newline in a serial number could close its section and open
// another, and a "=" or ";" could change what a line means. So every byte that could carry
// meaning in the file, and every byte outside printable ASCII, is written as \xHH; spaces are
// escaped at the ends, where readers of INI files trim them. What comes back from unescaping
// is exactly the bytes that went in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

std::string EscapeIniText(std::string_view bytes);

// The bytes an escaped text stands for; nothing when a backslash starts anything but \xHH,
// so a hand-written line we cannot read for certain is left alone rather than misread.
std::optional<std::string> UnescapeIniText(std::string_view text);

}  // namespace tavrin
