// An FT232R-family USB-serial chip with a meter on its serial side, modelled at the level
// the host's USB stack sees: its descriptors, its vendor control requests and its two bulk
// endpoints. The serial side is the simulator's adapter (sim::SimAdapter): a UART at the
// line settings the host sets, a meter emulator behind it, and the wire its replies come on.
//
// The chip checks what it is sent as the silicon does. A request it does not know, one in the
// wrong direction or with the wrong length, one for another port, a baud divisor below 2 or
// word lengths, parities and stop bits it lacks are refused: the control pipe stalls and the
// request is counted. A baud divisor sets the rate that divisor really gives, and the meter
// hears only what arrives at its own line settings and outside a break.
//
// Not thread-safe: the bus that owns the chip serialises every call.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ChipEeprom.h"
#include "sim/bus/SimAdapter.h"
#include "sim/bus/SimConfig.h"

namespace tavrin::ftdi_chip {

using Clock = std::chrono::steady_clock;

struct ChipSetup {
    sim::AdapterSetup adapter;         // its EEPROM's identity, and the meter behind it
    bool kernelDriverBinds = true;     // the kernel's serial driver takes the chip when it appears
    bool refusesEepromWrites = false;  // a write-protected EEPROM
    bool paced = false;                // bytes take 10 bit times each on the meter's wire
};

// The eight bytes that open a control transfer.
struct ControlSetup {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
};

class EmulatedChip {
public:
    explicit EmulatedChip(const ChipSetup& setup);

    // ---- As the USB bus sees it ------------------------------------------------------------
    // The identity the chip enumerated with: its EEPROM's, or its own defaults when the
    // EEPROM is blank or broken.
    const EepromContents& Enumerated() const { return m_enumerated; }
    // Powered up (plugged in): identity from the EEPROM, UART at its defaults, meter on.
    void PowerUp();
    // A USB reset: the UART goes back to its defaults and the chip reads its EEPROM again.
    // True when the identity changed, which makes the host enumerate it as a new device.
    bool Reset();
    // Device and configuration descriptors, as sysfs shows them.
    std::vector<uint8_t> Descriptors() const;

    // A control transfer: the IN data (empty for OUT requests), or nothing when the chip
    // stalls.
    std::optional<std::vector<uint8_t>> Control(const ControlSetup& setup,
                                                std::span<const uint8_t> outData,
                                                Clock::time_point now);
    // Bytes from the host for the serial line.
    void BulkOut(std::span<const uint8_t> bytes, Clock::time_point now);
    // Whether an IN transfer waiting since `since` completes now: the chip has bytes, or its
    // latency timer has run out and it sends its status bytes alone.
    bool BulkInDue(Clock::time_point since, Clock::time_point now);
    // When the latency timer of an IN transfer waiting since `since` runs out.
    Clock::time_point LatencyDeadline(Clock::time_point since) const;
    // The packets that complete an IN transfer of `capacity` bytes: each opens with the two
    // status bytes, then up to 62 data bytes.
    std::vector<uint8_t> BulkIn(std::size_t capacity, Clock::time_point now);

    // ---- As a test sees it ------------------------------------------------------------------
    const sim::LineSettings& Line() { return m_uart.Line(); }
    uint8_t LatencyTimerMs() const { return m_latencyMs; }
    std::pair<uint8_t, uint8_t> XonXoff() const { return {m_xon, m_xoff}; }
    unsigned BreaksSent() const { return m_breaks; }
    unsigned RefusedRequests() const { return m_refused; }
    // Words of the EEPROM the host has read.
    unsigned EepromReads() const { return m_eepromReads; }
    EepromWords& Eeprom() { return m_eeprom; }
    void RefuseEepromWrites(bool refuse) { m_refusesEepromWrites = refuse; }
    sim::MeterEmulator& Meter() { return m_uart.Meter(); }

private:
    std::optional<std::vector<uint8_t>> StandardRequest(const ControlSetup& setup) const;
    std::optional<std::vector<uint8_t>> VendorRequest(const ControlSetup& setup,
                                                      Clock::time_point now);
    bool SetBaudRate(uint16_t value, uint16_t index);
    bool SetData(uint16_t value);
    bool SetFlowControl(uint16_t value, uint16_t index);
    std::vector<uint8_t> StringDescriptor(uint8_t index) const;
    std::optional<std::vector<uint8_t>> Refuse();

    sim::SimAdapter m_uart;       // serial side: line settings, meter, wire
    EepromWords m_eeprom{};       // the EEPROM as the host reads and writes it
    EepromContents m_enumerated;  // what the chip enumerated with
    bool m_refusesEepromWrites;
    bool m_paced;
    uint8_t m_latencyMs = 16;  // latency timer [ms]; the chip's power-on value
    uint8_t m_xon = 0;
    uint8_t m_xoff = 0;
    uint8_t m_modemControl = 0;  // DTR in bit 0, RTS in bit 1
    unsigned m_breaks = 0;       // times the line went into break
    unsigned m_refused = 0;      // requests refused with a stall
    unsigned m_eepromReads = 0;  // EEPROM words read
};

}  // namespace tavrin::ftdi_chip
