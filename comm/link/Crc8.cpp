#include "Crc8.h"

namespace tavrin {

uint8_t Crc8(std::string_view text)
{
    uint8_t crc = 0;
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        if (byte == 0) {
            break;
        }
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ byte) & 1) != 0;
            crc >>= 1;
            if (mix) {
                crc ^= 0x8C;
            }
            byte >>= 1;
        }
    }
    return crc;
}

CheckDigits ToCheckDigits(uint8_t crc)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {kHex[crc >> 4], kHex[crc & 0x0F]};
}

}  // namespace tavrin
