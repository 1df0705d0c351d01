// The INI text of the settings store: escaping, and changing one value in a file that holds
// lines of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "store/IniDocument.h"
#include "store/IniEscape.h"

namespace tavrin {
namespace {

// Checks the INI text in memory, without touching a file: the escaping of single texts, and
// IniDocument, which is built from text, changed through SetValue and turned back by Text. Values
// are read back through a second document parsed from the written text, so they have to survive in
// the text itself. Lines that are not the target of a change must come out byte for byte, whether
// or not they can be understood.
std::string AllNonNulBytes()
{
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    return bytes;
}

// Awkward texts for both section names (serial numbers) and values (names).
const std::string kAwkward[] = {
    AllNonNulBytes(),
    "a=b",
    "=",
    ";not a comment",
    "#not a comment",
    "  leading spaces",
    "trailing spaces  ",
    "   ",
    "inner  spaces stay",
    "[bracketed]",
    "back\\slash",
    "\\x41 is not an A",
    "line\r\nbreaks\n",
    "tab\there",
    std::string("with\0nul", 8),
    "",
};

TEST(IniTextTest, AwkwardSectionsAndValuesReadBackByteForByte)
{
    for (const std::string& text : kAwkward) {
        SCOPED_TRACE(::testing::PrintToString(text));
        const std::string escaped = EscapeIniText(text);
        // None of the characters that shape a line or a header may remain, so the escaped text can
        // stand in either place. The backslash is not in the list because the escapes are written
        // with it.
        EXPECT_EQ(escaped.find_first_of("\r\n[]=;#"), std::string::npos);
        EXPECT_EQ(UnescapeIniText(escaped), text);

        IniDocument document("");
        document.SetValue(text, "DeviceName", text);
        // Exactly one header and one entry, whatever the bytes were.
        const std::string written = document.Text();
        // One line end closes the header and one the entry. Left raw, the text "line\r\nbreaks\n"
        // would add two in each place and make it 6.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2);
        EXPECT_EQ(IniDocument(written).Value(text, "DeviceName"), text);
    }
}

TEST(IniTextTest, SerialNumberCannotOpenAnotherSection)
{
    const std::string serial = "]\n[other]\nDeviceName=x";
    IniDocument document("[other]\nDeviceName=kept\n");
    document.SetValue(serial, "DeviceName", "mine");

    const IniDocument reread(document.Text());
    EXPECT_EQ(reread.Value(serial, "DeviceName"), "mine");
    EXPECT_EQ(reread.Value("other", "DeviceName"), "kept");
    // The document rightly has a section called other, so the search is for that header together
    // with the value x, which only the serial number could have brought in.
    EXPECT_EQ(document.Text().find("\n[other]\nDeviceName=x"), std::string::npos);
}

TEST(IniTextTest, WritingOneValueLeavesEveryOtherLineAsItWas)
{
    // Mixes both kinds of line end, spaces around key and value, a repeated key and a last line
    // without an end, all of which a rewrite could easily tidy away.
    const std::string before =
        "; written by hand\r\n"
        "garbage without meaning\n"
        "[TV000001]\n"
        "Colour = blue\n"
        "  DeviceName =  Old name \n"
        "DeviceName=second, never read\n"
        "\n"
        "[Foreign]\n"
        "# comment\n"
        "key=C:\\path\n"
        "[TV000002]\r\n"
        "DeviceName=crlf\r\n"
        "last line without end";

    struct Case {
        const char* section;
        const char* value;
        std::string after;
    };
    // The first row replaces only the first of two DeviceName lines, the second keeps the line's
    // CRLF, and the third adds an entry right below the header. The fourth must first end the open
    // last line, or the new header would be glued to it.
    const Case cases[] = {
        {"TV000001", "New",
         "; written by hand\r\ngarbage without meaning\n[TV000001]\nColour = blue\n"
         "DeviceName=New\nDeviceName=second, never read\n\n[Foreign]\n# comment\n"
         "key=C:\\path\n[TV000002]\r\nDeviceName=crlf\r\nlast line without end"},
        {"TV000002", "Other",
         "; written by hand\r\ngarbage without meaning\n[TV000001]\nColour = blue\n"
         "  DeviceName =  Old name \nDeviceName=second, never read\n\n[Foreign]\n# comment\n"
         "key=C:\\path\n[TV000002]\r\nDeviceName=Other\r\nlast line without end"},
        {"Foreign", "Added",
         "; written by hand\r\ngarbage without meaning\n[TV000001]\nColour = blue\n"
         "  DeviceName =  Old name \nDeviceName=second, never read\n\n[Foreign]\n"
         "DeviceName=Added\n# comment\n"
         "key=C:\\path\n[TV000002]\r\nDeviceName=crlf\r\nlast line without end"},
        {"TV000003", "New section", before + "\n[TV000003]\nDeviceName=New section\n"},
    };
    // The first of the two entries counts, and the spaces around its key and value are not part of
    // them.
    EXPECT_EQ(IniDocument(before).Value("TV000001", "DeviceName"), "Old name");
    EXPECT_EQ(IniDocument(before).Text(), before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        IniDocument document(before);
        document.SetValue(c.section, "DeviceName", c.value);
        EXPECT_EQ(document.Text(), c.after);
        EXPECT_EQ(IniDocument(c.after).Value(c.section, "DeviceName"), c.value);
    }
}

TEST(IniTextTest, LinesTheStoreCannotReadAreNeverTakenForItsEntries)
{
    struct Case {
        const char* what;
        const char* text;
    };
    // Every row is asked for DeviceName in TV1 and must give nothing. An unreadable header still
    // ends the section before it; if it were skipped like a stray line, the hidden entry below
    // would count as TV1's. An entry with a broken escape counts as absent, and section and key
    // must match in full, including case.
    const Case cases[] = {
        {"entry before any section", "DeviceName=loose\n[TV1]\n"},
        {"after a header it cannot read", "[TV1]\n[bad]header]\nDeviceName=hidden\n"},
        {"unclosed header", "[TV1]\n[TV2\nDeviceName=hidden\n"},
        {"broken escape", "[TV1]\nDeviceName=bad\\q\n"},
        {"short escape", "[TV1]\nDeviceName=bad\\x4\n"},
        {"commented out", "[TV1]\n;DeviceName=off\n#DeviceName=off\n"},
        {"other section", "[TV10]\nDeviceName=not TV1\n"},
        {"other key", "[TV1]\nDevicename=case differs\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IniDocument document(c.text);
        EXPECT_EQ(document.Value("TV1", "DeviceName"), std::nullopt);
        // Lines that cannot be read are still kept and given back unchanged.
        EXPECT_EQ(document.Text(), c.text);
    }
}

}  // namespace
}  // namespace tavrin
