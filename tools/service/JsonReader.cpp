/*
 * Parses one JSON object by recursive descent: the top object's members are kept, while what is
 * nested inside them is only checked. The Reader's methods share the position m_at, and each takes
 * its piece there and moves past it. After a piece is refused the whole parse ends, so the
 * position is not put back. Object() turns the failure into the caller's error text. Numbers stay
 * as written until JsonWhole or JsonDecimal converts them.
 */
#include "service/JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "service/Json.h"

namespace tavrin::service {

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    std::optional<JsonMembers> Object(std::string& error)
    {
        JsonMembers members;
        SkipSpace();
        if (!Take('{')) {
            return Fail(error, "it is not a JSON object");
        }
        SkipSpace();
        // An empty object skips the loop. Inside it a member must follow each comma, so {"a":1,}
        // is refused.
        if (!Take('}')) {
            do {
                SkipSpace();
                std::string key;
                JsonValue value;
                // The steps run from left to right and stop at the first that fails; the comma
                // expression skips the space between key and colon. m_problem, when set, gives the
                // closer reason.
                if (!String(key) || (SkipSpace(), !Take(':')) || !Value(value, 1)) {
                    return Fail(error, m_problem.empty() ? "it is not valid JSON" : m_problem);
                }
                // emplace leaves an existing key alone and reports it, so a repeated key is
                // refused and neither value silently wins. Only keys of the top object are checked
                // for this.
                if (!members.emplace(std::move(key), std::move(value)).second) {
                    return Fail(error, "a key is given twice");
                }
                SkipSpace();
            } while (Take(','));
            if (!Take('}')) {
                return Fail(error, "it is not valid JSON");
            }
        }
        SkipSpace();
        // Only white space may follow the closing brace.
        if (m_at != m_text.size()) {
            return Fail(error, "there is more after the JSON object");
        }
        return members;
    }

private:
    static std::nullopt_t Fail(std::string& error, const std::string& reason)
    {
        // The error is written on failure only; after a success it holds whatever the caller had
        // in it.
        error = reason;
        return std::nullopt;
    }

    bool Take(char c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool TakeWord(std::string_view word)
    {
        // m_at never passes the end of the text, so substr cannot throw; near the end it gives a
        // shorter piece, which does not match.
        if (m_text.substr(m_at, word.size()) != word) {
            return false;
        }
        m_at += word.size();
        return true;
    }

    void SkipSpace()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                        m_text[m_at] == '\n' || m_text[m_at] == '\r')) {
            ++m_at;
        }
    }

    bool Value(JsonValue& value, int depth)
    {
        // Bounds the recursion between Value and Composite, and with it the stack that nested text
        // can use. In {"a":[1]} the array is at depth 1 and the number at depth 2.
        if (depth > kDeepestJson) {
            m_problem = "it is nested too deep";
            return false;
        }
        SkipSpace();
        if (m_at >= m_text.size()) {
            return false;
        }
        switch (m_text[m_at]) {
            case '"':
                value.kind = JsonValue::Kind::String;
                return String(value.text);
            case '{':
                value.kind = JsonValue::Kind::Object;
                return Composite('{', '}', true, depth);
            case '[':
                value.kind = JsonValue::Kind::Array;
                return Composite('[', ']', false, depth);
            case 't':
                value.kind = JsonValue::Kind::Bool;
                value.boolean = true;
                // What follows the word is not looked at here: in "truex" the x is left over, and
                // the caller fails on it when it wants a comma or a closing bracket.
                return TakeWord("true");
            case 'f':
                value.kind = JsonValue::Kind::Bool;
                return TakeWord("false");
            case 'n':
                value.kind = JsonValue::Kind::Null;
                return TakeWord("null");
            // Any other character lands here too; Number refuses it unless it is a minus sign or a
            // digit.
            default:
                value.kind = JsonValue::Kind::Number;
                return Number(value.text);
        }
    }

    // An object or array inside the top one: checked, not kept.
    bool Composite(char open, char close, bool keyed, int depth)
    {
        // Value has already seen this character, so the result needs no check.
        Take(open);
        SkipSpace();
        if (Take(close)) {
            return true;
        }
        do {
            SkipSpace();
            std::string key;
            // Key and value are made anew for each member and dropped after the check.
            JsonValue inner;
            if (keyed && (!String(key) || (SkipSpace(), !Take(':')))) {
                return false;
            }
            if (!Value(inner, depth + 1)) {
                return false;
            }
            SkipSpace();
        } while (Take(','));
        return Take(close);
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // Takes all digits at the position and fails when there is none, which is what refuses "1."
    // and "1e".
    bool Digits()
    {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && Digit(m_text[m_at])) {
            ++m_at;
        }
        return m_at > start;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool Number(std::string& text)
    {
        const std::size_t start = m_at;
        Take('-');
        // A leading zero must stand alone: "0.5" passes, "012" does not.
        if (Take('0')) {
            if (m_at < m_text.size() && Digit(m_text[m_at])) {
                return false;
            }
        } else if (!Digits()) {
            return false;
        }
        if (Take('.') && !Digits()) {
            return false;
        }
        if (Take('e') || Take('E')) {
            // At most one sign is taken; in "1e+-5" the minus is left for Digits, which refuses
            // it.
            if (!Take('+')) {
                Take('-');
            }
            if (!Digits()) {
                return false;
            }
        }
        // Keeping the text lets JsonWhole read all 64 bits, where a double is exact only up to
        // 2^53.
        text.assign(m_text.substr(start, m_at - start));
        return true;
    }

    bool Hex4(uint32_t& code)
    {
        // Checked once for all four digits, so the loop can read without looking for the end.
        if (m_at + 4 > m_text.size()) {
            return false;
        }
        code = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_text[m_at++];
            code <<= 4;
            if (Digit(c)) {
                code |= static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                code |= static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                code |= static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    // Spreads the code over groups of six bits behind a lead byte that tells the length: 0x20AC
    // gives E2 82 AC. Escaped passes no surrogate and nothing above 0x10FFFF.
    static void AppendUtf8(std::string& out, uint32_t code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // \uXXXX, a surrogate pair as one character; a lone surrogate is no character.
    bool Escaped(std::string& out)
    {
        uint32_t code = 0;
        if (!Hex4(code)) {
            return false;
        }
        // A low half with no high half before it.
        if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low = 0;
            // The low half must follow at once as an escape of its own.
            if (!TakeWord("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, code);
        return true;
    }

    // Appends to out without clearing it, so callers pass an empty string. On failure out may hold
    // the part read so far.
    bool String(std::string& out)
    {
        if (!Take('"')) {
            return false;
        }
        while (m_at < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c < 0x20) {
                m_problem = "a string holds a control character";
                return false;
            }
            if (c == '\\') {
                ++m_at;
                if (m_at >= m_text.size()) {
                    return false;
                }
                const char e = m_text[m_at++];
                // The two texts run in parallel: 'n' is at index 5 of plain, and index 5 of meant
                // is the newline. The length 8 leaves out the closing NUL, so a backslash before a
                // NUL byte is refused.
                const char* const plain = "\"\\/bfnrt";
                const char* const meant = "\"\\/\b\f\n\r\t";
                if (e == 'u') {
                    if (!Escaped(out)) {
                        m_problem = "a string holds a \\u escape that is no character";
                        return false;
                    }
                } else if (const char* at = std::char_traits<char>::find(plain, 8, e)) {
                    out += meant[at - plain];
                } else {
                    return false;
                }
                continue;
            }
            // Copies a whole character at a time, so a broken sequence is noticed at its first
            // byte.
            const std::size_t length = Utf8Length(m_text, m_at);
            if (length == 0) {
                m_problem = "a string holds bytes that are not UTF-8";
                return false;
            }
            out.append(m_text.substr(m_at, length));
            m_at += length;
        }
        // The text ended before the closing quote.
        return false;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::string m_problem;  // a reason more telling than "not valid JSON"
};

}  // namespace

std::optional<JsonMembers> ParseJsonObject(std::string_view text, std::string& error)
{
    return Reader(text).Object(error);
}

std::optional<int64_t> JsonWhole(const JsonValue& value)
{
    // Goes by the way the number is written, not its value: "5" passes, "5.0" and "1e3" do not.
    if (value.kind != JsonValue::Kind::Number ||
        value.text.find_first_of(".eE") != std::string::npos) {
        return std::nullopt;
    }
    int64_t whole = 0;
    const char* end = value.text.data() + value.text.size();
    const auto [stop, problem] = std::from_chars(value.text.data(), end, whole);
    // A number outside int64_t, such as 9223372036854775808, is reported as a problem and gives
    // nothing, not a clipped value.
    if (problem != std::errc() || stop != end) {
        return std::nullopt;
    }
    return whole;
}

std::optional<double> JsonDecimal(const JsonValue& value)
{
    if (value.kind != JsonValue::Kind::Number) {
        return std::nullopt;
    }
    const double decimal = std::strtod(value.text.c_str(), nullptr);
    // strtod turns a number too large for a double, such as 1e999, into infinity.
    if (!std::isfinite(decimal)) {
        return std::nullopt;
    }
    return decimal;
}

}  // namespace tavrin::service
