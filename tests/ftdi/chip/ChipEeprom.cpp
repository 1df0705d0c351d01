/*
 * Converts between EepromContents and the chip's 64-word image by way of a 128-byte array
 * addressed as in the layout. Encoding places the fixed fields, appends the strings one after
 * another and computes the check word last; decoding tests the check word before it reads anything
 * else. Both directions share the bit masks and the string table, so a change to either applies to
 * both. Each returns nothing rather than a partial result when the strings or the image do not
 * hold up.
 */
#include "ChipEeprom.h"

#include "drivers/ftdi/EepromChecksum.h"

namespace tavrin::ftdi_chip {

namespace {

constexpr std::size_t kBytes = kEepromWords * 2;
constexpr std::size_t kStringsStart = 0x18;
// Byte 126, which the strings must not reach. From 0x18 that leaves 102 bytes; less three two-byte
// headers, 48 characters for all strings together.
constexpr std::size_t kChecksumAt = kBytes - 2;
constexpr uint8_t kStringDescriptor = 0x03;
constexpr uint16_t kRelease = 0x0600;
constexpr uint8_t kEndpointSize = 0x40;

// Byte 00.
constexpr uint8_t kExternalOscillator = 0x02;
constexpr uint8_t kHighCurrentIo = 0x04;
constexpr uint8_t kD2xxDriver = 0x08;
// Byte 08.
constexpr uint8_t kSelfPowered = 0x40;
constexpr uint8_t kRemoteWakeup = 0x20;
// Byte 0A.
constexpr uint8_t kSuspendPullDowns = 0x04;
constexpr uint8_t kUseSerialNumber = 0x08;

struct StringField {
    std::size_t at;  // offset byte; the length follows it
    std::string EepromContents::*text;
};
// The order here is also the order in which the strings are laid out.
constexpr StringField kStrings[] = {
    {0x0E, &EepromContents::manufacturer},
    {0x10, &EepromContents::description},
    {0x12, &EepromContents::serialNumber},
};

using Bytes = std::array<uint8_t, kBytes>;

// Low byte first: bytes 0x34, 0x12 make 0x1234.
uint16_t Word(const Bytes& bytes, std::size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void PutWord(Bytes& bytes, std::size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::optional<EepromWords> EncodeEeprom(const EepromContents& c)
{
    Bytes bytes{};
    bytes[0x00] = static_cast<uint8_t>((c.externalOscillator ? kExternalOscillator : 0) |
                                       (c.highCurrentIo ? kHighCurrentIo : 0) |
                                       (c.d2xxDriver ? kD2xxDriver : 0));
    bytes[0x01] = kEndpointSize;
    PutWord(bytes, 0x02, c.vendorId);
    PutWord(bytes, 0x04, c.productId);
    PutWord(bytes, 0x06, kRelease);
    bytes[0x08] = static_cast<uint8_t>(0x80 | (c.selfPowered ? kSelfPowered : 0) |
                                       (c.remoteWakeup ? kRemoteWakeup : 0));
    // Halving drops an odd milliampere: 120 is stored as 60 and returns as 120, but 91 returns as
    // 90.
    bytes[0x09] = static_cast<uint8_t>(c.maxPowerMa / 2);
    bytes[0x0A] = static_cast<uint8_t>((c.suspendPullDowns ? kSuspendPullDowns : 0) |
                                       (c.useSerialNumber ? kUseSerialNumber : 0));
    bytes[0x0B] = c.invert;
    PutWord(bytes, 0x0C, c.usbVersion);
    // The even-numbered function takes the low four bits, so {1, 4, 7, 10, 6} becomes 0x41, 0xA7,
    // 0x06. A value above 15 would spill out of its half.
    bytes[0x14] = static_cast<uint8_t>(c.cbus[0] | c.cbus[1] << 4);
    bytes[0x15] = static_cast<uint8_t>(c.cbus[2] | c.cbus[3] << 4);
    bytes[0x16] = c.cbus[4];

    std::size_t at = kStringsStart;
    for (const StringField& field : kStrings) {
        const std::string& text = c.*field.text;
        // Two header bytes, then two per character. "Norvane" takes 16 bytes, so the next string
        // starts at 0x28. An empty string still gets its header.
        const std::size_t length = 2 + 2 * text.size();
        if (at + length > kChecksumAt) {
            return std::nullopt;
        }
        bytes[field.at] = static_cast<uint8_t>(0x80 | at);
        bytes[field.at + 1] = static_cast<uint8_t>(length);
        bytes[at] = static_cast<uint8_t>(length);
        bytes[at + 1] = kStringDescriptor;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The high byte of each character stays zero from the array's initialization.
            bytes[at + 2 + 2 * i] = static_cast<uint8_t>(text[i]);
        }
        at += length;
    }
    // Has to follow every other write, or the check word would not match the finished image.
    PutWord(bytes, kChecksumAt, ftdi::EepromChecksum(bytes.data(), kBytes));

    EepromWords words{};
    for (std::size_t i = 0; i < kEepromWords; ++i) {
        words[i] = Word(bytes, 2 * i);
    }
    return words;
}

std::optional<EepromContents> DecodeEeprom(const EepromWords& words)
{
    Bytes bytes{};
    for (std::size_t i = 0; i < kEepromWords; ++i) {
        PutWord(bytes, 2 * i, words[i]);
    }
    if (ftdi::EepromChecksum(bytes.data(), kBytes) != Word(bytes, kChecksumAt)) {
        return std::nullopt;
    }
    EepromContents c;
    c.externalOscillator = (bytes[0x00] & kExternalOscillator) != 0;
    c.highCurrentIo = (bytes[0x00] & kHighCurrentIo) != 0;
    c.d2xxDriver = (bytes[0x00] & kD2xxDriver) != 0;
    c.vendorId = Word(bytes, 0x02);
    c.productId = Word(bytes, 0x04);
    c.selfPowered = (bytes[0x08] & kSelfPowered) != 0;
    c.remoteWakeup = (bytes[0x08] & kRemoteWakeup) != 0;
    c.maxPowerMa = static_cast<uint16_t>(bytes[0x09] * 2);
    c.suspendPullDowns = (bytes[0x0A] & kSuspendPullDowns) != 0;
    c.useSerialNumber = (bytes[0x0A] & kUseSerialNumber) != 0;
    c.invert = bytes[0x0B];
    c.usbVersion = Word(bytes, 0x0C);
    c.cbus = {static_cast<uint8_t>(bytes[0x14] & 0x0F), static_cast<uint8_t>(bytes[0x14] >> 4),
              static_cast<uint8_t>(bytes[0x15] & 0x0F), static_cast<uint8_t>(bytes[0x15] >> 4),
              static_cast<uint8_t>(bytes[0x16] & 0x0F)};
    for (const StringField& field : kStrings) {
        // Drops bit 7, which encoding sets, and keeps the offset within 0 to 127.
        const std::size_t at = bytes[field.at] & (kBytes - 1);
        const std::size_t length = bytes[field.at + 1];
        // The order matters: the bounds are tested before the descriptor is read. Offset 0x7F with
        // length 2 ends at 129, past 126, and is refused before bytes[at + 1] would index beyond
        // the array.
        if (length < 2 || length % 2 != 0 || at + length > kChecksumAt || bytes[at] != length ||
            bytes[at + 1] != kStringDescriptor) {
            return std::nullopt;
        }
        std::string& text = c.*field.text;
        // The manufacturer and description start out with default text, which must not remain in
        // front of the decoded one.
        text.clear();
        for (std::size_t i = at + 2; i < at + length; i += 2) {
            // Keeps only the low byte of each character, the one that encoding fills.
            text += static_cast<char>(bytes[i]);
        }
    }
    return c;
}

}  // namespace tavrin::ftdi_chip
