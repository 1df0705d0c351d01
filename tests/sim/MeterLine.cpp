/*
 * Builds checked command frames and takes reply lines apart, so that tests can work with bare
 * text. Ask chains the two around Receive. A reply of two lines fails in ReplyText, and an empty
 * one skips it because it would count as malformed.
 */
#include "MeterLine.h"

#include <gtest/gtest.h>

#include "link/Crc8.h"

namespace tavrin::sim::testing {

std::string Frame(std::string_view text)
{
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    return std::string(text) + digits.high + digits.low + '\r';
}

std::string ReplyText(std::string_view line)
{
    // Two check digits, one character and the carriage return make four.
    if (line.size() < 4 || line.back() != '\r') {
        ADD_FAILURE() << "not a reply line: \"" << line << "\"";
        return {};
    }
    const std::string_view text = line.substr(0, line.size() - 4);
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    EXPECT_EQ(line[line.size() - 4], digits.high) << line;
    EXPECT_EQ(line[line.size() - 3], digits.low) << line;
    EXPECT_EQ(line.find('\r'), line.size() - 1) << "one line expected: " << line;
    return std::string(text);
}

std::string Ask(MeterEmulator& meter, std::string_view text)
{
    const std::string line = meter.Receive(Frame(text));
    return line.empty() ? std::string() : ReplyText(line);
}

}  // namespace tavrin::sim::testing
