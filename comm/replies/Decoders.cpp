// The meter writes values behind a marker: "=x" for its hexadecimal form, a bare "x", or "="
// for decimal fields and texts. Each decoder finds its value start by one of four rules and
// reads fixed-width runs from there. Decoders never fail: a malformed reply yields whatever
// its characters give, and positions past the end of the reply text read as "0".
#include "replies/Decoders.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace tavrin {

namespace {

// Where a value starts, by the markers a decoder looks for. "=x" counts as one marker
// wherever "x" does.
enum class MarkerRule {
    XOrEqualsElseFromStart,    // "x" or "="; "=" without "x" behind it: the whole text
    XOrEqualsElseAfterEquals,  // "x" or "="; "=" without "x" behind it: just after the "="
    XOnly,                     // "x" only
    EqualsOnly,                // "=" only; no marker does not count as a non-hexadecimal reply
};

struct ReplyText {
    const char* text;
    size_t length;

    // Positions past the text read as "0", so a short reply never reads stale bytes.
    char At(size_t position) const { return position < length ? text[position] : '0'; }
};

ReplyText TextOf(const CFTDIDevice& record)
{
    return {record.LineBuffer, ::strnlen(record.LineBuffer, sizeof record.LineBuffer)};
}

uint16_t ValueStart(CFTDIDevice& record, MarkerRule rule)
{
    const ReplyText reply = TextOf(record);
    const bool takesX = rule != MarkerRule::EqualsOnly;
    const bool takesEquals = rule != MarkerRule::XOnly;
    for (size_t i = 0; i < reply.length; ++i) {
        const char c = reply.text[i];
        if (c == 'x' && takesX) {
            return static_cast<uint16_t>(i + 1);
        }
        if (c == '=' && takesEquals) {
            if (rule != MarkerRule::EqualsOnly && i + 1 < reply.length &&
                reply.text[i + 1] == 'x') {
                return static_cast<uint16_t>(i + 2);
            }
            return rule == MarkerRule::XOrEqualsElseFromStart ? 0 : static_cast<uint16_t>(i + 1);
        }
    }
    if (rule != MarkerRule::EqualsOnly) {
        record.NonHexReply = 1;
    }
    return 0;
}

// "0" to "9" count 0 to 9; every other character its code minus 55, so "A" to "F" give 10
// to 15 and anything else a value outside 0 to 15.
uint32_t DigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<uint32_t>(c - '0');
    }
    return static_cast<uint32_t>(static_cast<unsigned char>(c)) - 55u;
}

uint32_t HexRun(const ReplyText& reply, uint16_t position, unsigned width)
{
    uint32_t result = 0;
    for (unsigned i = 0; i < width; ++i) {
        result = result * 16u + DigitValue(reply.At(static_cast<uint16_t>(position + i)));
    }
    return result;
}

// Standard decimal conversion of at most two characters; the reply text's end ends it.
int32_t DecimalRun(const ReplyText& reply, uint16_t position)
{
    char digits[3] = {};
    for (size_t i = 0; i < 2 && position + i < reply.length; ++i) {
        digits[i] = reply.text[position + i];
    }
    return static_cast<int32_t>(std::strtol(digits, nullptr, 10));
}

}  // namespace

int32_t DecodeHex(CFTDIDevice& record, uint8_t offset, uint8_t width)
{
    const uint16_t start = ValueStart(record, MarkerRule::XOrEqualsElseFromStart);
    return static_cast<int32_t>(
        HexRun(TextOf(record), static_cast<uint16_t>(start + offset), width));
}

int32_t DecodeHex32(CFTDIDevice& record)
{
    return DecodeHex(record, 0, 8);
}

int32_t DecodeDecimal2(CFTDIDevice& record)
{
    const uint16_t start = ValueStart(record, MarkerRule::XOrEqualsElseFromStart);
    return DecimalRun(TextOf(record), start);
}

int32_t DecodeDatePart(CFTDIDevice& record, uint8_t offset)
{
    const uint16_t start = ValueStart(record, MarkerRule::EqualsOnly);
    return DecimalRun(TextOf(record), static_cast<uint16_t>(start + offset));
}

float DecodeFloat(CFTDIDevice& record)
{
    const uint16_t start = ValueStart(record, MarkerRule::XOnly);
    const ReplyText reply = TextOf(record);
    const unsigned available =
        start < reply.length ? static_cast<unsigned>(reply.length - start) : 0;
    const unsigned digits = available < 8 ? available : 8;
    // The digits fill the pattern from its most significant nibble down.
    const uint32_t high = HexRun(reply, start, digits);
    const uint32_t bits = digits == 0 ? 0 : (digits == 8 ? high : high << (4 * (8 - digits)));
    return std::bit_cast<float>(bits);
}

float DecodeFloatAt(CFTDIDevice& record, uint8_t offset)
{
    const uint16_t start = ValueStart(record, MarkerRule::XOrEqualsElseAfterEquals);
    return std::bit_cast<float>(HexRun(TextOf(record), static_cast<uint16_t>(start + offset), 8));
}

void DecodeText(CFTDIDevice& record, char* destination)
{
    const uint16_t start = ValueStart(record, MarkerRule::XOrEqualsElseAfterEquals);
    const ReplyText reply = TextOf(record);
    size_t copied = 0;
    for (size_t i = start; i < reply.length && copied < kIdentityMaxLength; ++i) {
        destination[copied++] = reply.text[i];
    }
    destination[copied] = '\0';
}

}  // namespace tavrin
