/*
 * Splits the text into lines that keep their own line ends, so joining them again gives back the
 * same bytes. Lookup and change both go through Find, which scans from the top and tracks whether
 * the current line lies in the wanted section. Names and values are unescaped before they are
 * compared or returned, and escaped again when a line is written.
 */
#include "store/IniDocument.h"

#include "store/IniEscape.h"

namespace tavrin {

namespace {
constexpr std::string_view kBlanks = " \t\r\n";

std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

bool IsHeader(std::string_view trimmed)
{
    return !trimmed.empty() && trimmed.front() == '[';
}

// The section a header line opens; nothing when the header is not one the store wrote or
// could have written, which closes the section before it all the same.
std::optional<std::string> SectionOf(std::string_view trimmed)
{
    // A lone "[" is one character long and would pass for neither an opening nor a closing bracket
    // pair, so two characters are the least a header needs.
    if (trimmed.size() < 2 || trimmed.back() != ']') {
        return std::nullopt;
    }
    const std::string_view inner = trimmed.substr(1, trimmed.size() - 2);
    // The store writes brackets inside a name as \x5B and \x5D, so a raw one marks a header it did
    // not write.
    if (inner.find_first_of("[]") != std::string_view::npos) {
        return std::nullopt;
    }
    return UnescapeIniText(inner);
}

struct Entry {
    std::string key;
    std::string value;
};

std::optional<Entry> EntryOf(std::string_view trimmed)
{
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
        return std::nullopt;
    }
    // The first "=" separates, since one inside a key is written as \x3D: "a=b=c" reads as key "a"
    // with value "b=c".
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    auto key = UnescapeIniText(Trimmed(trimmed.substr(0, equals)));
    auto value = UnescapeIniText(Trimmed(trimmed.substr(equals + 1)));
    if (!key || !value) {
        return std::nullopt;
    }
    return Entry{std::move(*key), std::move(*value)};
}

std::string EntryLine(std::string_view key, std::string_view value)
{
    return EscapeIniText(key) + "=" + EscapeIniText(value);
}

// The line end of a line as read: "\r\n", "\n", or none on a last line without one.
std::string_view LineEnd(std::string_view line)
{
    if (line.ends_with("\r\n")) {
        return "\r\n";
    }
    return line.ends_with('\n') ? "\n" : "";
}
}  // namespace

IniDocument::IniDocument(std::string_view text)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t newline = text.find('\n', start);
        // The end lies one past the newline, so "a\nb" becomes "a\n" and "b"; empty text gives no
        // lines.
        const size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
        m_lines.emplace_back(text.substr(start, end - start));
        start = end;
    }
}

IniDocument::Place IniDocument::Find(std::string_view section, std::string_view key) const
{
    Place place{std::string::npos, std::string::npos};
    bool inSection = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const std::string_view trimmed = Trimmed(m_lines[i]);
        if (IsHeader(trimmed)) {
            const auto name = SectionOf(trimmed);
            // An unreadable header yields no name and so ends the section, which keeps the lines
            // after it from being matched.
            inSection = name && *name == section;
            // A section may appear more than once. The first header is kept as the insertion
            // point, while the search for the key goes on through the later ones.
            if (inSection && place.header == std::string::npos) {
                place.header = i;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        const auto entry = EntryOf(trimmed);
        if (entry && entry->key == key) {
            place.entry = i;
            return place;
        }
    }
    return place;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const
{
    const Place place = Find(section, key);
    if (place.entry == std::string::npos) {
        return std::nullopt;
    }
    // Find returns an entry only after EntryOf has parsed that same line, so the result here
    // always holds a value.
    return EntryOf(Trimmed(m_lines[place.entry]))->value;
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    const Place place = Find(section, key);
    if (place.entry != std::string::npos) {
        std::string& line = m_lines[place.entry];
        // The old line end is copied before the assignment takes effect, so a "\r\n" line stays
        // one and a last line without an end gains none.
        line = EntryLine(key, value) + std::string(LineEnd(line));
        return;
    }
    if (place.header != std::string::npos) {
        std::string& header = m_lines[place.header];
        // A header that is the last line may lack a newline; without one the new entry would run
        // on in the same line.
        if (LineEnd(header).empty()) {
            header += '\n';
        }
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(place.header) + 1,
                       EntryLine(key, value) + "\n");
        return;
    }
    // The same holds for the last line of the file before a new section: "a=1" must become "a=1\n"
    // or the header would be read as part of its value.
    if (!m_lines.empty() && LineEnd(m_lines.back()).empty()) {
        m_lines.back() += '\n';
    }
    m_lines.push_back("[" + EscapeIniText(section) + "]\n");
    m_lines.push_back(EntryLine(key, value) + "\n");
}

std::string IniDocument::Text() const
{
    std::string text;
    for (const std::string& line : m_lines) {
        text += line;
    }
    return text;
}

}  // namespace tavrin
