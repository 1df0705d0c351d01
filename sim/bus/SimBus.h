// The simulated USB bus: every simulated adapter of the process, whether plugged in or
// pulled out, and the driver operations on them.
//
// One bus exists per process, in the shared library libTavrinSim. The sim backend's driver
// (sim/driver/) forwards every driver call here, once it has checked the handle and the
// caller's arguments, and a test in the same process reaches the same adapters through the
// control half of this class: it plugs and pulls adapters, looks at their meters and EEPROMs,
// and makes replies or driver calls fail (DriverFaults.h).
//
// Thread safety: every member takes the bus's lock, so a test may pull an adapter from
// another thread while the library waits in a read. The action handed to WithMeter runs under
// that lock and must not call back into the bus.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "DriverFaults.h"
#include "Eeprom.h"
#include "SimAdapter.h"
#include "SimConfig.h"
#include "link/FtDriver.h"
#include "sim/SimExport.h"

namespace tavrin::sim {

// A driver handle: a number that is never reused, so a stale one is always recognised.
using SimHandle = uintptr_t;

class TAVRIN_SIM_API SimBus {
public:
    static SimBus& Instance();

    // ---- Set-up ------------------------------------------------------------------------
    // Replaces every adapter with the configured ones, forgets faults and call counts. Open
    // handles die.
    void Configure(BusConfig config);
    // Configures from TAVRIN_SIM, unless the bus has been set up already (by an earlier call
    // or by a test that configured or plugged before the library started).
    void ConfigureFromEnvironment();
    void SetPaced(bool paced);
    bool Paced() const;

    // ---- Adapters ----------------------------------------------------------------------
    // A new adapter at the end of the listing; false when its serial number is taken.
    bool Plug(AdapterSetup setup);
    // Unplugs the listed adapter: it leaves the listing and its handle dies. Meter and
    // EEPROM stay with it for Replug.
    bool Pull(std::string_view serial);
    // Plugs a pulled adapter back in, at the end of the listing. It enumerates with its
    // EEPROM's identity and powers its meter up.
    bool Replug(std::string_view serial);
    // Serial numbers of the listed adapters, in listing order.
    std::vector<std::string> ListedSerials() const;
    bool IsOpen(std::string_view serial) const;
    // Runs action on the meter behind the adapter (plugged or pulled); false when none.
    bool WithMeter(std::string_view serial, const std::function<void(MeterEmulator&)>& action);
    std::optional<EepromImage> Eeprom(std::string_view serial) const;
    std::optional<LineSettings> Line(std::string_view serial) const;

    // ---- Faults ------------------------------------------------------------------------
    // The next `count` replies of the adapter's meter show the fault (kEveryTime: until
    // ClearFaults). Split replies come in pieces of `piece` bytes.
    bool InjectReplyFault(std::string_view serial, ReplyFault fault, unsigned count = 1,
                          std::size_t piece = 8);
    // After `afterCalls` further calls of op, the next `times` calls fail with status
    // (kEveryTime: until ClearFaults). With a serial number only calls on that adapter
    // count; FT_ListDevices concerns no adapter and counts only for faults without one.
    void FailOperation(DriverOp op, FT_STATUS status = FT_IO_ERROR, unsigned afterCalls = 0,
                       unsigned times = 1, std::string serial = {});
    // The adapter is pulled right after the (afterCalls + 1)-th further call of op on it;
    // that call itself still succeeds. Pulls the adapter in the middle of an exchange.
    void PullOnOperation(std::string serial, DriverOp op, unsigned afterCalls = 0);
    // Every operation of the sim backend's driver throws instead of answering, as a driver
    // with a bug might, until ClearFaults. The exception starts in the driver, inside the
    // communications library, so it shows what reaches the library's callers.
    void ThrowFromDriver();
    void ClearFaults();
    // Calls of op since the last Configure.
    unsigned CallCount(DriverOp op) const;
    // Driver operations that threw since the last Configure.
    unsigned DriverThrowCount() const;

    // ---- Driver operations ---------------------------------------------------------------
    // Asked by the sim backend's driver before each operation: true when it is to throw.
    bool DriverMustThrow();
    FT_STATUS CountAdapters(DWORD& count);
    FT_STATUS SerialNumberAt(DWORD index, std::string& serial);
    FT_STATUS Open(std::string_view serial, SimHandle& handle);
    FT_STATUS Close(SimHandle handle);
    FT_STATUS ReadEeprom(SimHandle handle, FT_PROGRAM_DATA& data);
    FT_STATUS ProgramEeprom(SimHandle handle, const FT_PROGRAM_DATA& data);
    FT_STATUS SetBaudRate(SimHandle handle, DWORD baudRate);
    FT_STATUS SetDataCharacteristics(SimHandle handle, uint8_t wordLength, uint8_t stopBits,
                                     uint8_t parity);
    FT_STATUS SetFlowControl(SimHandle handle, uint16_t flowControl, uint8_t xon, uint8_t xoff);
    FT_STATUS Purge(SimHandle handle, DWORD mask);
    FT_STATUS SetTimeouts(SimHandle handle, DWORD readTimeoutMs, DWORD writeTimeoutMs);
    FT_STATUS GetStatus(SimHandle handle, DWORD& rxBytes, DWORD& txBytes, DWORD& eventWord);
    // Returns when count bytes have come or the read time-out has passed. With the pace off
    // no time passes on the wire, so it returns at once with what is there.
    FT_STATUS Read(SimHandle handle, void* buffer, DWORD count, DWORD& bytesRead);
    FT_STATUS Write(SimHandle handle, const void* buffer, DWORD count, DWORD& bytesWritten);
    FT_STATUS SetBreak(SimHandle handle, bool on);
    // The adapter re-enumerates: it is missing from the next count of adapters, its handle
    // dies, and it comes back with its EEPROM's identity.
    FT_STATUS CyclePort(SimHandle handle);

private:
    struct Slot {
        std::unique_ptr<SimAdapter> adapter;
        bool plugged = true;
        unsigned hiddenListings = 0;  // counts of adapters that still miss it (port cycle)
        SimHandle handle = 0;         // the open handle, 0 when closed
    };
    using Verdict = DriverFaults::Verdict;

    SimBus() = default;
    // The start of every operation on a handle: the call counted and the faults consulted,
    // then the handle's slot found. Null when the operation ends there, with its status.
    Slot* Enter(DriverOp op, SimHandle handle, Verdict& verdict, FT_STATUS& status);
    Slot* FindListed(std::string_view serial);
    Slot* FindAny(std::string_view serial);
    const Slot* FindAny(std::string_view serial) const;
    Slot* FindByHandle(SimHandle handle);
    std::vector<Slot*> Listing();
    void KillHandle(Slot& slot);
    void PullLocked(Slot& slot);
    // An operation on a handle: Enter, then body on its slot, then the pull a fault asked for.
    template <typename Body>
    FT_STATUS OnHandle(DriverOp op, SimHandle handle, Body body);

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Slot>> m_slots;  // in plugging order
    std::set<SimHandle> m_deadHandles;           // handles of pulled or cycled adapters
    SimHandle m_nextHandle = 1;
    bool m_paced = true;
    bool m_configured = false;
    DriverFaults m_faults;
};

}  // namespace tavrin::sim
