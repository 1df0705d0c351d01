#include "link/Framing.h"

#include <cstring>

#include "link/Crc8.h"

namespace tavrin {

namespace {

// Writes the frame of the text into the caller's frame, in place, so that a frame holding a
// password leaves no copy behind; false, with the frame empty, when the text does not fit.
bool FrameInto(std::string_view text, Frame& frame)
{
    frame.length = 0;
    if (text.size() + 3 > frame.bytes.size() - 1) {
        return false;
    }
    std::memcpy(frame.bytes.data(), text.data(), text.size());
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    frame.bytes[text.size()] = digits.high;
    frame.bytes[text.size() + 1] = digits.low;
    frame.bytes[text.size() + 2] = '\r';
    frame.length = text.size() + 3;
    return true;
}

}  // namespace

Frame MakeFrame(std::string_view text)
{
    Frame frame;
    FrameInto(text, frame);
    return frame;
}

bool FrameAtNominalLength(std::string_view text, size_t nominalLength, Frame& frame)
{
    frame.length = 0;
    return text.size() == nominalLength && FrameInto(text, frame);
}

}  // namespace tavrin
