// An INI file held line by line, so that writing one value leaves every other line as it was.
//
// Users and other programs may have put comments, foreign keys or lines of any kind into the
// file. The store understands section headers and "key=value" lines whose names and values
// are escaped as IniEscape.h writes them; everything else is carried through untouched. Lines
// after a header it cannot read belong to no section, so nothing there is taken for ours.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

class IniDocument {
public:
    explicit IniDocument(std::string_view text);

    // The value of the first "key" line in a section of that name, in file order.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // Rewrites the line that Value() reads, or adds one at the top of the section, or adds
    // the section at the end of the file. No other line changes.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    std::string Text() const;

private:
    // Position in m_lines of the first "key" line of the section, or of its header; npos each
    // when there is none.
    struct Place {
        size_t header;
        size_t entry;
    };
    Place Find(std::string_view section, std::string_view key) const;

    std::vector<std::string> m_lines;  // each with its own line end, exactly as read
};

}  // namespace tavrin
