// The settings store's reader on arbitrary files.
//
// The input is a section name, a value, a second section name and the file text, split by
// the lengths in its first three bytes. Whatever the file holds: reading and writing it back
// changes nothing; a meter name written under one serial number reads back as written, also
// after the file is read anew; and it neither alters nor hides the name under another serial
// number. The escaping of names round-trips whatever bytes they hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "store/IniDocument.h"
#include "store/IniEscape.h"

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "settings file: %s\n", what);
        std::abort();
    }
}

constexpr std::string_view kNameKey = "DeviceName";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto take = [&input](size_t length) {
        const std::string_view part = input.substr(0, length);
        input.remove_prefix(part.size());
        return part;
    };
    const size_t sectionLength = data[0] % 70;
    const size_t valueLength = data[1] % 70;
    const size_t otherLength = data[2] % 70;
    input.remove_prefix(3);
    const std::string section(take(sectionLength));
    const std::string value(take(valueLength));
    const std::string other(take(otherLength));
    const std::string fileText(input);

    Require(tavrin::UnescapeIniText(tavrin::EscapeIniText(value)) == value,
            "escaping does not round-trip");

    tavrin::IniDocument document(fileText);
    Require(document.Text() == fileText, "reading and writing back changed the file");
    const std::optional<std::string> otherBefore = document.Value(other, kNameKey);

    document.SetValue(section, kNameKey, value);
    Require(document.Value(section, kNameKey) == value, "written name does not read back");
    const tavrin::IniDocument reread(document.Text());
    Require(reread.Value(section, kNameKey) == value,
            "written name does not read back from the file");
    if (other != section) {
        Require(reread.Value(other, kNameKey) == otherBefore, "writing one name changed another");
    }
    return 0;
}
