/*
 * Answers the host's USB traffic for one emulated serial chip. A control transfer enters through
 * Control, which hands it to StandardRequest or VendorRequest; either one returns no value to
 * refuse, and Control turns that into a counted stall. Accepted line requests change the settings
 * held by m_uart, which also receives the bulk OUT bytes and supplies the bytes that BulkIn wraps
 * into packets. The identity exists twice: m_eeprom holds the words the host reads and writes, and
 * m_enumerated holds what was decoded from them at construction, PowerUp or Reset. An EEPROM write
 * therefore leaves the descriptors unchanged until one of the latter two runs.
 */
#include "EmulatedChip.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tavrin::ftdi_chip {

namespace {

// Request types of the control pipe.
constexpr uint8_t kStandardIn = 0x80;
constexpr uint8_t kVendorOut = 0x40;
constexpr uint8_t kVendorIn = 0xC0;
constexpr uint8_t kGetDescriptor = 6;
constexpr uint8_t kDeviceDescriptor = 1;
constexpr uint8_t kConfigurationDescriptor = 2;
constexpr uint8_t kStringDescriptor = 3;
constexpr uint16_t kEnglishUs = 0x0409;

// The chip's vendor requests.
enum : uint8_t {
    kReset = 0x00,
    kModemControl = 0x01,
    kSetFlowControl = 0x02,
    kSetBaudRate = 0x03,
    kSetData = 0x04,
    kPollModemStatus = 0x05,
    kSetEventChar = 0x06,
    kSetErrorChar = 0x07,
    kSetLatencyTimer = 0x09,
    kGetLatencyTimer = 0x0A,
    kReadEeprom = 0x90,
    kWriteEeprom = 0x91,
    kEraseEeprom = 0x92,
};
constexpr uint16_t kPurgeTransmit = 1;  // host to line
constexpr uint16_t kPurgeReceive = 2;   // line to host

// The UART's clock: 3 MHz divided by a divisor in eighths.
constexpr uint32_t kEighthsClock = 24'000'000;
// Sub-integer codes of the divisor, in eighths: 0, 1/2, 1/4, 1/8, 3/8, 5/8, 3/4, 7/8.
constexpr uint32_t kDivisorEighths[8] = {0, 4, 2, 1, 3, 5, 6, 7};

// Handshakes of the flow-control request, in the index's high byte.
constexpr uint16_t kHandshakes[] = {0x0000, 0x0100, 0x0200, 0x0400};

// Status bytes that open every IN packet: CTS and DSR on, transmitter empty.
constexpr uint8_t kModemStatus = 0x31;
constexpr uint8_t kLineStatus = 0x60;
constexpr std::size_t kPacketSize = 64;
constexpr std::size_t kPacketData = kPacketSize - 2;

// A request may name port A as 0 or as 1; any other index counts as another port.
bool ForPortA(uint16_t index)
{
    return index == 0 || index == 1;
}

// Fields not set here keep the defaults of EepromContents.
EepromContents ContentsOf(const sim::AdapterSetup& adapter)
{
    EepromContents contents;
    contents.vendorId = adapter.vendorId;
    contents.productId = adapter.productId;
    contents.manufacturer = adapter.manufacturer;
    contents.description = adapter.description;
    contents.serialNumber = adapter.serialNumber;
    contents.useSerialNumber = true;
    contents.d2xxDriver = true;
    return contents;
}

// Appends the low byte first, as USB descriptors need: 0x0409 becomes 09 04.
void Append16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

// The identity goes through an encode and a decode, so the chip enumerates with what its EEPROM
// words really say. If the setup cannot be encoded, the words are value-initialised, and if the
// words cannot be decoded, the identity falls back to the defaults of EepromContents.
EmulatedChip::EmulatedChip(const ChipSetup& setup)
    : m_uart(setup.adapter), m_refusesEepromWrites(setup.refusesEepromWrites), m_paced(setup.paced)
{
    m_eeprom = EncodeEeprom(ContentsOf(setup.adapter)).value_or(EepromWords{});
    m_enumerated = DecodeEeprom(m_eeprom).value_or(EepromContents{});
}

// EEPROM words and the test counters (breaks, refusals, EEPROM reads) survive a power cycle; the
// identity is decoded afresh, so earlier EEPROM writes take effect here.
void EmulatedChip::PowerUp()
{
    m_enumerated = DecodeEeprom(m_eeprom).value_or(EepromContents{});
    m_uart.PowerUp();
    m_xon = m_xoff = 0;
    m_modemControl = 0;
}

bool EmulatedChip::Reset()
{
    // The old identity must be copied before the decode overwrites it, as the comparison at the
    // end decides whether the bus enumerates the chip anew.
    const EepromContents before = m_enumerated;
    m_enumerated = DecodeEeprom(m_eeprom).value_or(EepromContents{});
    m_uart.Line() = sim::LineSettings{};  // a 16 ms latency timer and no event character
    m_uart.Wire().Clear();
    return m_enumerated != before;
}

// Returns an 18-byte device descriptor followed by 32 bytes of configuration. StandardRequest
// splits the result at byte 18, so the two must change together.
std::vector<uint8_t> EmulatedChip::Descriptors() const
{
    const EepromContents& id = m_enumerated;
    std::vector<uint8_t> bytes = {18, kDeviceDescriptor};
    Append16(bytes, id.usbVersion);
    bytes.insert(bytes.end(), {0x00, 0x00, 0x00, 8});  // class per interface; 8-byte EP0
    Append16(bytes, id.vendorId);
    Append16(bytes, id.productId);
    Append16(bytes, 0x0600);
    // String indexes 1, 2 and 3 are those StringDescriptor answers. Index 0 in the serial number's
    // place tells the host there is none. The last byte is the number of configurations.
    bytes.insert(bytes.end(), {1, 2, static_cast<uint8_t>(id.useSerialNumber ? 3 : 0), 1});
    // One configuration: one vendor-specific interface with a bulk IN and a bulk OUT endpoint.
    const uint8_t attributes =
        static_cast<uint8_t>(0x80 | (id.selfPowered ? 0x40 : 0) | (id.remoteWakeup ? 0x20 : 0));
    // The total length of 32 covers this descriptor, the interface and both endpoints: 9 + 9 + 7 +
    // 7. Current is given in units of 2 mA, so 90 mA is sent as 45.
    bytes.insert(bytes.end(), {9, kConfigurationDescriptor, 32, 0, 1, 1, 0, attributes,
                               static_cast<uint8_t>(id.maxPowerMa / 2)});
    bytes.insert(bytes.end(), {9, 4, 0, 0, 2, 0xFF, 0xFF, 0xFF, 2});
    // Endpoint 0x81 is IN and 0x02 is OUT; the bus accepts bulk transfers on these same two
    // addresses.
    bytes.insert(bytes.end(), {7, 5, 0x81, 2, kPacketSize, 0, 0});
    bytes.insert(bytes.end(), {7, 5, 0x02, 2, kPacketSize, 0, 0});
    return bytes;
}

// Returns an empty vector for a string the chip lacks, which StandardRequest turns into a refusal.
// Index 0 lists the supported languages instead of a text.
std::vector<uint8_t> EmulatedChip::StringDescriptor(uint8_t index) const
{
    std::vector<uint8_t> bytes;
    if (index == 0) {
        bytes = {4, kStringDescriptor};
        Append16(bytes, kEnglishUs);
        return bytes;
    }
    const std::string* text = index == 1   ? &m_enumerated.manufacturer
                              : index == 2 ? &m_enumerated.description
                              : index == 3 && m_enumerated.useSerialNumber
                                  ? &m_enumerated.serialNumber
                                  : nullptr;
    if (text == nullptr) {
        return bytes;
    }
    // The length counts the two header bytes and two bytes per character: a text of 5 characters
    // gives 12. One byte has to hold it, so a text may have at most 126 characters (254).
    bytes = {static_cast<uint8_t>(2 + 2 * text->size()), kStringDescriptor};
    for (const char c : *text) {
        // Going through uint8_t keeps a char above 0x7F from being sign-extended: 0xE9 is sent as
        // E9 00, not E9 FF.
        Append16(bytes, static_cast<uint8_t>(c));
    }
    return bytes;
}

// Control calls this once per refused transfer. The request handlers return nullopt themselves, so
// that a refusal is not counted twice.
std::optional<std::vector<uint8_t>> EmulatedChip::Refuse()
{
    ++m_refused;
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> EmulatedChip::Control(const ControlSetup& setup,
                                                          std::span<const uint8_t> outData,
                                                          Clock::time_point now)
{
    (void)outData;  // none of the chip's requests carries an OUT data stage
    // Whatever is not a standard IN request goes to VendorRequest, which refuses request types
    // that are not its own.
    std::optional<std::vector<uint8_t>> reply =
        setup.requestType == kStandardIn ? StandardRequest(setup) : VendorRequest(setup, now);
    if (!reply) {
        return Refuse();
    }
    // The host may ask for less than there is: a request for 9 bytes of the 32-byte configuration
    // gets the first 9. A shorter reply is not padded.
    if (reply->size() > setup.length) {
        reply->resize(setup.length);
    }
    return reply;
}

std::optional<std::vector<uint8_t>> EmulatedChip::StandardRequest(const ControlSetup& setup) const
{
    if (setup.request != kGetDescriptor) {
        return std::nullopt;
    }
    const uint8_t type = static_cast<uint8_t>(setup.value >> 8);
    const uint8_t index = static_cast<uint8_t>(setup.value);
    std::vector<uint8_t> descriptors = Descriptors();
    switch (type) {
        case kDeviceDescriptor:
            descriptors.resize(18);
            return descriptors;
        case kConfigurationDescriptor:
            return std::vector<uint8_t>(descriptors.begin() + 18, descriptors.end());
        case kStringDescriptor: {
            std::vector<uint8_t> text = StringDescriptor(index);
            // Index 0 is exempt from the language check, because the host reads it to learn which
            // language to ask for.
            if (text.empty() || (index != 0 && setup.index != kEnglishUs)) {
                return std::nullopt;
            }
            return text;
        }
        default:
            return std::nullopt;
    }
}

// Checks direction and length for all requests first, then port and value per request. An accepted
// OUT request returns an empty vector, which differs from the nullopt of a refusal.
std::optional<std::vector<uint8_t>> EmulatedChip::VendorRequest(const ControlSetup& setup,
                                                                Clock::time_point now)
{
    const bool in = setup.requestType == kVendorIn;
    if (setup.requestType != kVendorOut && !in) {
        return std::nullopt;
    }
    // These three requests return data and must be sent as IN. The others must be OUT and have no
    // data stage.
    const bool wantsIn = setup.request == kPollModemStatus || setup.request == kGetLatencyTimer ||
                         setup.request == kReadEeprom;
    if (in != wantsIn || (!in && setup.length != 0)) {
        return std::nullopt;
    }
    std::vector<uint8_t> none;
    switch (setup.request) {
        case kReset:
            // Value 0 resets the port, 1 purges the transmit side and 2 the receive side; anything
            // higher is refused.
            if (!ForPortA(setup.index) || setup.value > kPurgeReceive) {
                return std::nullopt;
            }
            // Resetting the port empties both queues. Nothing ever waits to go out, as the line
            // takes bytes as they come, so only the receive queue has something to drop.
            if (setup.value != kPurgeTransmit) {
                m_uart.Wire().Purge(now);
            }
            return none;
        // Bits 8 and 9 of the value select the lines and bits 0 and 1 give their new state. For
        // example 0x0101 turns bit 0 on and 0x0100 turns it off, and both leave bit 1 as it was.
        case kModemControl:
            if (!ForPortA(setup.index)) {
                return std::nullopt;
            }
            // The high byte says which lines the low byte sets.
            m_modemControl = static_cast<uint8_t>((m_modemControl & ~(setup.value >> 8)) |
                                                  (setup.value & setup.value >> 8 & 0x03));
            return none;
        case kSetFlowControl:
            return SetFlowControl(setup.value, setup.index) ? std::optional(none) : std::nullopt;
        case kSetBaudRate:
            return SetBaudRate(setup.value, setup.index) ? std::optional(none) : std::nullopt;
        case kSetData:
            return ForPortA(setup.index) && SetData(setup.value) ? std::optional(none)
                                                                 : std::nullopt;
        case kSetEventChar:
            // The character in the low byte, enabled by bit 8. From the next byte on, the chip
            // hands on what it holds as soon as that character arrives.
            if (!ForPortA(setup.index) || (setup.value & 0xFE00) != 0) {
                return std::nullopt;
            }
            // A value of 0x010D, for example, enables 0x0D as the event character, while 0x000D
            // stores it disabled.
            m_uart.Line().hold.eventChar = static_cast<char>(setup.value & 0xFF);
            m_uart.Line().hold.eventCharEnabled = (setup.value & 0x100) != 0;
            return none;
        // Accepted for port A, but the character is not kept.
        case kSetErrorChar:
            return ForPortA(setup.index) ? std::optional(none) : std::nullopt;
        case kPollModemStatus:
            if (!ForPortA(setup.index) || setup.length != 2) {
                return std::nullopt;
            }
            return std::vector<uint8_t>{kModemStatus, kLineStatus};
        case kSetLatencyTimer:
            // The timer is kept in one byte and must be at least 1 ms, so 1 to 255 are accepted.
            if (!ForPortA(setup.index) || setup.value == 0 || setup.value > 255) {
                return std::nullopt;
            }
            m_uart.Line().hold.latencyTimerMs = static_cast<uint8_t>(setup.value);
            return none;
        case kGetLatencyTimer:
            if (!ForPortA(setup.index) || setup.length != 1) {
                return std::nullopt;
            }
            return std::vector<uint8_t>{LatencyTimerMs()};
        case kReadEeprom: {
            if (setup.length != 2) {
                return std::nullopt;
            }
            // The internal EEPROM's 64 words repeat through the address space.
            ++m_eepromReads;
            // Reads wrap around: with 64 words, index 70 returns word 6. The low byte is sent
            // first.
            const uint16_t word = m_eeprom[setup.index % kEepromWords];
            return std::vector<uint8_t>{static_cast<uint8_t>(word),
                                        static_cast<uint8_t>(word >> 8)};
        }
        case kWriteEeprom:
            // Unlike reads, writes do not wrap: an index past the last word is refused.
            if (m_refusesEepromWrites || setup.index >= kEepromWords) {
                return std::nullopt;
            }
            m_eeprom[setup.index] = setup.value;
            return none;
        case kEraseEeprom:
            if (m_refusesEepromWrites) {
                return std::nullopt;
            }
            // An erased word has all its bits set.
            m_eeprom.fill(0xFFFF);
            return none;
        default:
            return std::nullopt;
    }
}

// The low 14 bits of value are the integer part of the divisor, and its top two bits with bit 0 of
// index select the fraction. For example value 0x4138 with index 0 has integer 312 and code 1,
// which is 4 eighths: 312 * 8 + 4 = 2500, and 24,000,000 / 2500 = 9600 baud.
bool EmulatedChip::SetBaudRate(uint16_t value, uint16_t index)
{
    // A single-port chip carries only the divisor's top fraction bit in the index.
    if ((index & ~1u) != 0) {
        return false;
    }
    const uint32_t integer = value & 0x3FFF;
    // Bit 0 of the index becomes bit 2 of the code: value 0xC000 with index 1 gives code 7, a
    // fraction of 7/8.
    const uint32_t code = static_cast<uint32_t>(value >> 14) | (index & 1u) << 2;
    uint32_t rate = 0;
    // Divisors 0 and 1 without a fraction are special codes for the two highest rates. Taking 0
    // out here also keeps the division below from dividing by zero.
    if (integer == 0 && code == 0) {
        rate = 3'000'000;
    } else if (integer == 1 && code == 0) {
        rate = 2'000'000;
    } else if (integer >= 2) {
        const uint32_t eighths = integer * 8 + kDivisorEighths[code];
        // The real rate is stored, not the nominal one: integer 26 without a fraction gives
        // 24,000,000 / 208, rounded to 115385.
        rate = static_cast<uint32_t>(std::lround(static_cast<double>(kEighthsClock) / eighths));
    } else {
        return false;  // the chip has no divisors between 1 and 2
    }
    m_uart.Line().baudRate = rate;
    return true;
}

// Bits 0-7 hold the word length, 8-10 the parity, 11-12 the stop bits and 14 the break. For
// example 0x0207 means 7 data bits, even parity and 1 stop bit, and 0x4008 means 8 data bits, no
// parity and a break.
bool EmulatedChip::SetData(uint16_t value)
{
    const uint8_t bits = static_cast<uint8_t>(value & 0xFF);
    const uint8_t parity = static_cast<uint8_t>((value >> 8) & 0x07);
    const uint8_t stopBits = static_cast<uint8_t>((value >> 11) & 0x03);
    const bool breakOn = (value & 0x4000) != 0;
    // Bits 13 and 15 must be clear. Everything is checked before the line is touched, so a refused
    // request leaves the settings as they were.
    if ((bits != 7 && bits != 8) || parity > 4 || stopBits > 2 || (value & 0xA000) != 0) {
        return false;
    }
    sim::LineSettings& line = m_uart.Line();
    line.wordLength = bits;
    line.parity = parity;      // none, odd, even, mark, space: numbered as the driver's
    line.stopBits = stopBits;  // 1, 1.5, 2
    // Counts a change from off to on, so the old state has to be read before SetBreak is called.
    if (breakOn && !line.breakOn) {
        ++m_breaks;
    }
    m_uart.SetBreak(breakOn);
    return true;
}

// The high byte of index is the handshake and the low byte the port. The value carries XON low and
// XOFF high: 0x1311 gives XON 0x11 and XOFF 0x13.
bool EmulatedChip::SetFlowControl(uint16_t value, uint16_t index)
{
    // Compared as a whole below, so a mix of two handshakes such as 0x0300 is refused.
    const uint16_t handshake = index & 0xFF00;
    if (!ForPortA(index & 0x00FF) || std::find(std::begin(kHandshakes), std::end(kHandshakes),
                                               handshake) == std::end(kHandshakes)) {
        return false;
    }
    m_uart.Line().flowControl = handshake;
    m_xon = static_cast<uint8_t>(value);
    m_xoff = static_cast<uint8_t>(value >> 8);
    return true;
}

// The bytes are viewed in place, so they must stay valid for the length of the call.
void EmulatedChip::BulkOut(std::span<const uint8_t> bytes, Clock::time_point now)
{
    m_uart.HostWrites(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      now, m_paced, /*chipHolds=*/true);
}

// The earlier of two moments: the latency timer running out, counted from since, or the next
// byte's arrival. With a 16 ms timer and a byte due after 5 ms, the answer is 5 ms. If no arrival
// is known, the timer alone decides.
Clock::time_point EmulatedChip::BulkInDueAt(Clock::time_point since, Clock::time_point now) const
{
    const Clock::time_point timerRunsOut = since + std::chrono::milliseconds(LatencyTimerMs());
    return std::min(timerRunsOut, m_uart.Wire().NextArrival(now).value_or(timerRunsOut));
}

bool EmulatedChip::BulkInDue(Clock::time_point since, Clock::time_point now)
{
    return m_uart.Wire().Ready(now) > 0 || now >= BulkInDueAt(since, now);
}

// Splits up to 62 data bytes into each 64-byte packet. With 100 bytes waiting and room for 512,
// the result is 64 + 40 = 104 bytes. With nothing waiting it is the two status bytes alone, which
// are written whatever the capacity is, so the caller must offer at least 2.
std::vector<uint8_t> EmulatedChip::BulkIn(std::size_t capacity, Clock::time_point now)
{
    std::vector<uint8_t> packets;
    // Only whole packets count as room for data: a capacity of 512 takes at most 8 * 62 = 496
    // bytes off the wire, and the rest stays for the next transfer.
    const std::size_t packetsRoom = capacity / kPacketSize;
    std::string data = m_uart.Wire().Take(packetsRoom * kPacketData, now);
    std::size_t taken = 0;
    // Runs at least once, so that an answer without data still carries the status bytes. Exactly
    // 62 bytes fill one packet; with a capacity of 128 a status-only packet follows and ends the
    // transfer at 66 bytes, while with a capacity of 64 the transfer is full and stops there.
    do {
        const std::size_t length = std::min(kPacketData, data.size() - taken);
        packets.push_back(kModemStatus);
        packets.push_back(kLineStatus);
        packets.insert(packets.end(), data.begin() + static_cast<std::ptrdiff_t>(taken),
                       data.begin() + static_cast<std::ptrdiff_t>(taken + length));
        taken += length;
        // A full packet does not end a transfer; a short one, if only the status bytes, does.
    } while ((taken < data.size() || (packets.size() % kPacketSize == 0 && !data.empty())) &&
             packets.size() + 2 <= capacity);
    return packets;
}

}  // namespace tavrin::ftdi_chip
