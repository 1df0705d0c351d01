// JSON from the network, read strictly and within bounds: the members of one object, which is
// all a payload of ours is. Anything that is not exactly one JSON text (RFC 8259) is refused
// with the reason, never half read.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::service {

// One member's value. Objects and arrays inside are checked but not kept.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Object, Array };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // a string, decoded to UTF-8; a number as it was written
};
using JsonMembers = std::map<std::string, JsonValue>;

// Values nested deeper than this are refused: a payload of ours has none.
inline constexpr int kDeepestJson = 16;

// The members of the object `text` holds. Nothing, with the reason in `error`, for a text that
// is not one JSON object: bad syntax, bytes that are not UTF-8, a control character in a
// string, a key given twice, nesting deeper than kDeepestJson, or more after the object but
// white space.
std::optional<JsonMembers> ParseJsonObject(std::string_view text, std::string& error);

// A number that is a whole number within int64 (no fraction, no exponent); nothing otherwise.
std::optional<int64_t> JsonWhole(const JsonValue& value);
// A number as a double; nothing for anything else or a number too large for one.
std::optional<double> JsonDecimal(const JsonValue& value);

}  // namespace tavrin::service
