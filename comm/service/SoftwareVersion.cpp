#include "service/SoftwareVersion.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tavrin::service {

namespace {

constexpr size_t kVersionTextMax = 8;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the leading "digits, optional point, fraction" run of the text.
size_t DecimalRunLength(std::string_view text)
{
    size_t length = 0;
    while (length < text.size() && IsDigit(text[length])) {
        ++length;
    }
    if (length < text.size() && text[length] == '.') {
        ++length;
        while (length < text.size() && IsDigit(text[length])) {
            ++length;
        }
    }
    return length;
}

}  // namespace

int32_t SoftwareVersionFromIdentity(std::string_view identity)
{
    const size_t v = identity.find('v');
    if (v == std::string_view::npos) {
        return 0;
    }
    const std::string_view text = identity.substr(v + 1, kVersionTextMax);
    const std::string_view number = text.substr(0, DecimalRunLength(text));
    // A lone point carries no digits; from_chars refuses it and the version reads as 0.
    // from_chars rounds as the C library's decimal conversion does, but never follows the
    // host's locale, which might take the point for something other than the decimal mark.
    double version = 0.0;
    if (std::from_chars(number.data(), number.data() + number.size(), version).ec != std::errc{}) {
        return 0;
    }
    const double scaled = std::trunc(version * 100.0);
    if (scaled > static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return 0;
    }
    return static_cast<int32_t>(scaled);
}

}  // namespace tavrin::service
