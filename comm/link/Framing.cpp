#include "link/Framing.h"

#include <cstring>

#include "link/Crc8.h"

namespace tavrin {

Frame MakeFrame(std::string_view text)
{
    Frame frame;
    if (text.size() + 3 > frame.bytes.size() - 1) {
        return frame;
    }
    std::memcpy(frame.bytes.data(), text.data(), text.size());
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    frame.bytes[text.size()] = digits.high;
    frame.bytes[text.size() + 1] = digits.low;
    frame.bytes[text.size() + 2] = '\r';
    frame.length = text.size() + 3;
    return frame;
}

}  // namespace tavrin
