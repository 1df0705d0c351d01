// Reading a set-point box: the first 9 characters, parsed like atoi, low 16 bits kept.
#include <gtest/gtest.h>

#include "logic/SetPointText.h"

namespace tavrin::panel {
namespace {

struct TextCase {
    std::u16string text;
    std::uint16_t value;
    bool accepted;
};

TEST(SetPointText, ReadsTheBoxAsTheMeterExpects)
{
    const TextCase cases[] = {
        {u"450", 450, true},
        {u"", 0, true},
        {u"abc", 0, true},
        {u"751", 751, false},
        {u"319", 319, false},
        {u"320", 320, true},
        {u"750", 750, true},
        {u"-1", 65535, false},
        {u"65856", 320, true},
        {u" \t+405x", 405, true},
        {u"- 5", 0, true},  // a sign must be followed by digits
        {u"12 34", 12, false},
        {u"0000004500", 450, true},  // only the first 9 characters are read
        {u"999999999999", static_cast<std::uint16_t>(999999999), false},
        {u"-99999999", static_cast<std::uint16_t>(-99999999), false},
        {u"\u0664\u0665\u0660", 0, true},  // digits of other scripts are not digits
        {u"4\u00A050", 4, false},          // nor is a no-break space white space
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
        EXPECT_EQ(SetPointFromText(row.text), row.value);
        EXPECT_EQ(SetPointAccepted(SetPointFromText(row.text)), row.accepted);
    }
}

}  // namespace
}  // namespace tavrin::panel
