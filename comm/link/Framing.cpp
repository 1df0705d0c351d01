#include "link/Framing.h"

#include <algorithm>

#include "link/Crc8.h"

namespace tavrin {

namespace {

// Writes the frame of the text into the caller's frame, in place, so that a frame holding a
// password leaves no copy behind; false, with the frame empty, when the text does not fit.
bool FrameInto(std::string_view stem, std::string_view arguments, Frame& frame)
{
    frame.length = 0;
    const size_t length = stem.size() + arguments.size();
    if (length + 3 > frame.bytes.size() - 1) {
        return false;
    }
    const auto end = std::copy(stem.begin(), stem.end(), frame.bytes.begin());
    std::copy(arguments.begin(), arguments.end(), end);
    const CheckDigits digits = ToCheckDigits(Crc8({frame.bytes.data(), length}));
    frame.bytes[length] = digits.high;
    frame.bytes[length + 1] = digits.low;
    frame.bytes[length + 2] = '\r';
    frame.length = length + 3;
    return true;
}

}  // namespace

Frame MakeFrame(std::string_view stem, std::string_view arguments)
{
    Frame frame;
    FrameInto(stem, arguments, frame);
    return frame;
}

bool FrameAtNominalLength(std::string_view stem, std::string_view arguments, size_t nominalLength,
                          Frame& frame)
{
    frame.length = 0;
    return stem.size() + arguments.size() == nominalLength && FrameInto(stem, arguments, frame);
}

}  // namespace tavrin
