/*
 * Decodes reply text the way a host would, so that tests compare values and not characters. The
 * reads ask ValueStart for the position behind a marker and count their characters from there. The
 * object holds its own copy of the text; the only state that changes is the flag set when a rule
 * that accepts an x finds no marker, and nothing clears it again.
 */
#include "HostReading.h"

#include <bit>
#include <cstdlib>

namespace tavrin::sim::testing {

namespace {

int DigitValue(char c)
{
    // 'A' is 65, so 65 - 55 gives 10, and 'F' gives 15.
    return c >= '0' && c <= '9' ? c - '0' : c - 55;
}

}  // namespace

char HostReading::At(std::size_t position) const
{
    return position < m_text.size() ? m_text[position] : '\0';
}

std::size_t HostReading::ValueStart(Rule rule)
{
    const bool wantsX = rule != Rule::D;
    const bool wantsEquals = rule != Rule::C;
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        if (wantsX && m_text[i] == 'x') {
            return i + 1;
        }
        if (wantsEquals && m_text[i] == '=') {
            if (rule != Rule::D && At(i + 1) == 'x') {
                return i + 2;
            }
            // With "Mod=5" rule A counts from the start of the text, rule B from the 5.
            return rule == Rule::A ? 0 : i + 1;
        }
    }
    if (rule != Rule::D) {
        m_nonHex = true;
    }
    return 0;
}

uint32_t HostReading::Hex(int offset, int width)
{
    const std::size_t start = ValueStart(Rule::A) + static_cast<std::size_t>(offset);
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        value =
            value * 16 + static_cast<uint32_t>(DigitValue(At(start + static_cast<std::size_t>(i))));
    }
    return value;
}

int HostReading::Decimal2()
{
    const std::size_t start = ValueStart(Rule::A);
    const std::string two{At(start), At(start + 1)};
    return std::atoi(two.c_str());
}

int HostReading::DatePart(int offset)
{
    const std::size_t start = ValueStart(Rule::D) + static_cast<std::size_t>(offset);
    const std::string two{At(start), At(start + 1)};
    return std::atoi(two.c_str());
}

float HostReading::FloatFrom(std::size_t start, std::size_t maxDigits)
{
    uint32_t bits = 0;
    std::size_t digits = 0;
    for (; digits < maxDigits && start + digits < m_text.size(); ++digits) {
        bits = (bits << 4) | (static_cast<uint32_t>(DigitValue(m_text[start + digits])) & 0xF);
    }
    // Fewer than eight digits are taken as the high ones: "3F8" becomes 0x3F800000, which is 1.0.
    // No digits skips the shift, since shifting 32 bits by 32 is undefined.
    if (digits < 8) {
        bits = digits == 0 ? 0 : bits << (4 * (8 - digits));
    }
    return std::bit_cast<float>(bits);
}

float HostReading::Float()
{
    return FloatFrom(ValueStart(Rule::C), 8);
}

float HostReading::FloatAt(int offset)
{
    return FloatFrom(ValueStart(Rule::B) + static_cast<std::size_t>(offset), 8);
}

std::string HostReading::Text()
{
    return m_text.substr(ValueStart(Rule::B), 20);
}

}  // namespace tavrin::sim::testing
