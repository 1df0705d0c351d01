// One simulated USB-serial adapter with its meter behind it: the adapter's EEPROM and the
// identity it enumerates with, its line settings, the wire from the meter, and the faults a
// test has asked the meter's replies to show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DriverFaults.h"
#include "Eeprom.h"
#include "ReceiveWire.h"
#include "SimConfig.h"
#include "sim/MeterEmulator.h"
#include "sim/SimExport.h"

namespace tavrin::sim {

// What a test can make happen to the meter's next replies.
enum class ReplyFault {
    NoReply,           // the meter says nothing
    WrongCheckDigits,  // the reply's check digits do not match its text
    Split,             // the reply arrives in pieces, one more per status query
    StartsWithE,       // the meter answers "Err"
};

// The meter's line: 19200 baud, 8 data bits, 1 stop bit, no parity.
inline constexpr uint32_t kMeterBaudRate = 19200;

struct LineSettings {
    uint32_t baudRate = 9600;  // the adapter's power-on rate
    uint8_t wordLength = FT_BITS_8;
    uint8_t stopBits = FT_STOP_BITS_1;
    uint8_t parity = FT_PARITY_NONE;
    uint16_t flowControl = FT_FLOW_NONE;
    uint32_t readTimeoutMs = 1000;
    uint32_t writeTimeoutMs = 1000;
    bool breakOn = false;

    bool MatchesMeter() const
    {
        return baudRate == kMeterBaudRate && wordLength == FT_BITS_8 &&
               stopBits == FT_STOP_BITS_1 && parity == FT_PARITY_NONE;
    }
};

class TAVRIN_SIM_API SimAdapter {
public:
    explicit SimAdapter(AdapterSetup setup);

    // The serial number, IDs and description the adapter enumerated with. They come from the
    // EEPROM when the adapter is plugged in or its port is cycled, so a programmed EEPROM
    // shows only after that, as with a real adapter.
    const std::string& SerialNumber() const { return m_listedSerial; }
    void Enumerate();
    // Plugged in: the adapter powers up with default line settings and powers its meter up.
    void PowerUp();

    EepromImage& Eeprom() { return m_eeprom; }
    MeterEmulator& Meter() { return m_meter; }
    LineSettings& Line() { return m_line; }
    ReceiveWire& Wire() { return m_wire; }

    // Bytes the host writes. They reach the meter only when the line is set up as the
    // meter's and not held in break; its replies are queued on the wire.
    void HostWrites(std::string_view bytes, WireClock::time_point now, bool paced);
    void SetBreak(bool on);

    void AddReplyFault(ReplyFault fault, unsigned count, std::size_t piece);
    void ClearReplyFaults() { m_faults.clear(); }

private:
    struct ActiveFault {
        ReplyFault fault;
        unsigned remaining;
        std::size_t piece;
    };
    void QueueReply(std::string line, WireClock::time_point& start, WireClock::duration perByte);

    EepromImage m_eeprom;
    std::string m_listedSerial;
    MeterEmulator m_meter;
    LineSettings m_line;
    ReceiveWire m_wire;
    std::vector<ActiveFault> m_faults;
};

// One byte time on the meter's line: 10 bits at 19200 baud.
TAVRIN_SIM_API WireClock::duration ByteTime();

}  // namespace tavrin::sim
