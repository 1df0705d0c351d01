// The 128-byte EEPROM inside an FT232R-family chip, in the chip's own layout: what the chip
// reads when it powers up or re-enumerates, and what the host reads and writes word by word.
//
// Layout (byte addresses): 00 driver and I/O options, 01 endpoint size, 02 vendor ID,
// 04 product ID, 06 release, 08 configuration attributes, 09 bus current in 2 mA units,
// 0A chip options (pull-downs 0x04, serial number 0x08), 0B inverted signals, 0C USB version,
// 0E/10/12 offset (with bit 7 set) and length of the manufacturer, product and serial-number
// string descriptors, 14..16 CBUS functions, strings from 18, the check word at 7E.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tavrin::ftdi_chip {

inline constexpr std::size_t kEepromWords = 64;
using EepromWords = std::array<uint16_t, kEepromWords>;

// What an EEPROM tells the chip. The defaults are the chip's own, used when the EEPROM is
// blank or broken.
struct EepromContents {
    uint16_t vendorId = 0x0403;
    uint16_t productId = 0x6001;
    std::string manufacturer = "FTDI";
    std::string description = "FT232R USB UART";
    std::string serialNumber;  // reported only when useSerialNumber is set
    bool useSerialNumber = false;
    uint16_t maxPowerMa = 90;  // bus current [mA]
    bool selfPowered = false;
    bool remoteWakeup = false;
    bool suspendPullDowns = false;
    bool highCurrentIo = false;
    bool externalOscillator = false;
    bool d2xxDriver = false;  // asks the host for the vendor's direct driver, not a virtual port
    uint8_t invert = 0;       // inverted signals, TXD in bit 0 to RI in bit 7
    std::array<uint8_t, 5> cbus{3, 2, 0, 1, 5};  // CBUS0..4: TX LED, RX LED, TXDEN, PWREN, SLEEP
    uint16_t usbVersion = 0x0200;

    bool operator==(const EepromContents&) const = default;
};

// The image of the contents, with its check word. Nothing when the strings do not fit.
std::optional<EepromWords> EncodeEeprom(const EepromContents& contents);

// The contents of an image; nothing when its check word is wrong or a string descriptor does
// not lie within it.
std::optional<EepromContents> DecodeEeprom(const EepromWords& image);

}  // namespace tavrin::ftdi_chip
