/*
 * Reads command-line text as numbers with std::from_chars and answers a failure of either kind
 * with the same UsageError.
 */
#include "app/ArgumentValues.h"

#include <charconv>
#include <cmath>

#include "app/Errors.h"

namespace tavrin::cli {

namespace {

[[noreturn]] void NotANumber(const std::string& what, const std::string& text)
{
    throw UsageError((what.empty() ? "" : what + ": ") + "'" + text + "' is not a number");
}

}  // namespace

long WholeNumber(const std::string& what, const std::string& text)
{
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Parsing stops at the first unusable character: "12abc" yields 12 with stop short of end, so
    // it is refused.
    if (error != std::errc() || stop != end || text.empty()) {
        NotANumber(what, text);
    }
    return value;
}

double DecimalNumber(const std::string& what, const std::string& text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // The fixed format leaves the exponent of "1e3" unread, but still accepts "inf" and "nan",
    // hence isfinite.
    if (error != std::errc() || stop != end || text.empty() || !std::isfinite(value)) {
        NotANumber(what, text);
    }
    return value;
}

}  // namespace tavrin::cli
