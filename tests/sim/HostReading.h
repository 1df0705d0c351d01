// How a host reads the fields of a meter's reply text: the value start found by one of four
// marker rules, then hex digits, two-character decimals, date groups, float bit patterns or
// text counted from it. Written from the protocol's rules so that the emulator tests can say
// which value a host gets from a reply, not merely which characters the meter sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin::sim::testing {

class HostReading {
public:
    explicit HostReading(std::string_view replyText) : m_text(replyText) {}

    uint32_t Hex(int offset, int width);
    uint32_t Hex32() { return Hex(0, 8); }
    int Decimal2();
    int DatePart(int offset);
    float Float();
    float FloatAt(int offset);
    std::string Text();

    // Set when a rule that looks for a marker found none, as in a decimal-mode reply.
    bool NonHex() const { return m_nonHex; }

private:
    enum class Rule { A, B, C, D };
    std::size_t ValueStart(Rule rule);
    char At(std::size_t position) const;
    float FloatFrom(std::size_t start, std::size_t maxDigits);

    std::string m_text;
    bool m_nonHex = false;
};

}  // namespace tavrin::sim::testing
