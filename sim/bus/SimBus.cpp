/*
 * Keeps the simulated adapters in slots and carries out the driver's operations on them, with one
 * mutex guarding slots, handles and faults. An operation is checked against the fault list, then
 * against its handle, and then acts on the adapter. Pulling or cycling an adapter, or a new
 * configuration, turns its open handle into a dead one, which stays known until it is closed. A
 * pulled adapter keeps its slot and can be plugged in again. Read gives up the mutex while it
 * waits, so adapters can change under it.
 */
#include "SimBus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "link/Text.h"

namespace tavrin::sim {

namespace {

// A read that waits for bytes looks again at least this often, so that it notices an
// adapter pulled by another thread.
constexpr auto kReadRecheck = std::chrono::milliseconds(20);

constexpr DWORD kLowestBaudRate = 183;
constexpr DWORD kHighestBaudRate = 3'000'000;

}  // namespace

SimBus& SimBus::Instance()
{
    static SimBus bus;
    return bus;
}

// ---- Set-up ------------------------------------------------------------------------------

void SimBus::Configure(BusConfig config)
{
    // Old handles are killed before their slots go, so a host still using one gets FT_IO_ERROR, as
    // if the adapter had been pulled.
    std::lock_guard lock(m_mutex);
    for (auto& slot : m_slots) {
        KillHandle(*slot);
    }
    m_slots.clear();
    for (auto& setup : config.adapters) {
        auto slot = std::make_unique<Slot>();
        slot->adapter = std::make_unique<SimAdapter>(std::move(setup));
        slot->adapter->PowerUp();
        m_slots.push_back(std::move(slot));
    }
    m_paced = config.paced;
    m_faults.Reset();
    m_configured = true;
}

// Does nothing once Configure or Plug has run. The check sits in its own block so that the mutex
// is released before Configure takes it.
void SimBus::ConfigureFromEnvironment()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_configured) {
            return;
        }
    }
    const char* text = std::getenv("TAVRIN_SIM");
    Configure(ParseSimConfig(text != nullptr ? text : ""));
}

void SimBus::SetPaced(bool paced)
{
    std::lock_guard lock(m_mutex);
    m_paced = paced;
}

bool SimBus::Paced() const
{
    std::lock_guard lock(m_mutex);
    return m_paced;
}

// ---- Adapters ----------------------------------------------------------------------------

SimBus::Slot* SimBus::FindAny(std::string_view serial)
{
    // Matches the serial number the adapter enumerated with, not the one in its EEPROM, and finds
    // pulled adapters too.
    for (auto& slot : m_slots) {
        if (slot->adapter->SerialNumber() == serial) {
            return slot.get();
        }
    }
    return nullptr;
}

const SimBus::Slot* SimBus::FindAny(std::string_view serial) const
{
    return const_cast<SimBus*>(this)->FindAny(serial);
}

// Finds an adapter only while the host can see it: a pulled one, or one whose port is being
// cycled, counts as absent.
SimBus::Slot* SimBus::FindListed(std::string_view serial)
{
    Slot* slot = FindAny(serial);
    return slot != nullptr && slot->plugged && slot->hiddenListings == 0 ? slot : nullptr;
}

SimBus::Slot* SimBus::FindByHandle(SimHandle handle)
{
    // A slot without an open handle holds 0, so looking up 0 would match a closed adapter.
    if (handle == 0) {
        return nullptr;
    }
    for (auto& slot : m_slots) {
        if (slot->handle == handle) {
            return slot.get();
        }
    }
    return nullptr;
}

// Slot order gives the host its device indexes; Plug and Replug append, so the adapter plugged in
// last comes last.
std::vector<SimBus::Slot*> SimBus::Listing()
{
    std::vector<Slot*> listed;
    for (auto& slot : m_slots) {
        if (slot->plugged && slot->hiddenListings == 0) {
            listed.push_back(slot.get());
        }
    }
    return listed;
}

// Remembers the number so that later calls can tell a lost adapter (FT_IO_ERROR) from a handle
// that was never given out or is already closed (FT_INVALID_HANDLE).
void SimBus::KillHandle(Slot& slot)
{
    if (slot.handle != 0) {
        m_deadHandles.insert(slot.handle);
        slot.handle = 0;
    }
}

// The caller must hold the mutex. Clearing hiddenListings ends a port cycle in progress, so that a
// replugged adapter is listed at once.
void SimBus::PullLocked(Slot& slot)
{
    slot.plugged = false;
    slot.hiddenListings = 0;
    KillHandle(slot);
}

// A pulled adapter still holds its serial number, so a new one with the same number is refused;
// Replug brings the old one back. Even a refused call keeps the environment from being used later.
bool SimBus::Plug(AdapterSetup setup)
{
    std::lock_guard lock(m_mutex);
    m_configured = true;
    if (FindAny(setup.serialNumber) != nullptr) {
        return false;
    }
    auto slot = std::make_unique<Slot>();
    slot->adapter = std::make_unique<SimAdapter>(std::move(setup));
    slot->adapter->PowerUp();
    m_slots.push_back(std::move(slot));
    return true;
}

bool SimBus::Pull(std::string_view serial)
{
    std::lock_guard lock(m_mutex);
    Slot* slot = FindAny(serial);
    if (slot == nullptr || !slot->plugged) {
        return false;
    }
    PullLocked(*slot);
    return true;
}

bool SimBus::Replug(std::string_view serial)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_slots.begin(), m_slots.end(), [&](const auto& slot) {
        return !slot->plugged && slot->adapter->SerialNumber() == serial;
    });
    if (found == m_slots.end()) {
        return false;
    }
    // The slot is moved out before the erase, which would otherwise destroy the adapter with its
    // EEPROM and meter.
    auto slot = std::move(*found);
    m_slots.erase(found);
    slot->plugged = true;
    // A serial number programmed before the pull takes effect here, so the number passed in may no
    // longer find the adapter afterwards.
    slot->adapter->Enumerate();
    slot->adapter->PowerUp();
    m_slots.push_back(std::move(slot));
    return true;
}

std::vector<std::string> SimBus::ListedSerials() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> serials;
    // Does not count as a driver call, so no fault is used up and a cycled port stays hidden.
    for (const Slot* slot : const_cast<SimBus*>(this)->Listing()) {
        serials.push_back(slot->adapter->SerialNumber());
    }
    return serials;
}

bool SimBus::IsOpen(std::string_view serial) const
{
    std::lock_guard lock(m_mutex);
    const Slot* slot = FindAny(serial);
    return slot != nullptr && slot->handle != 0;
}

bool SimBus::WithMeter(std::string_view serial, const std::function<void(MeterEmulator&)>& action)
{
    std::lock_guard lock(m_mutex);
    Slot* slot = FindAny(serial);
    if (slot == nullptr) {
        return false;
    }
    // Runs with the mutex held, so driver calls on other threads wait until the action returns.
    action(slot->adapter->Meter());
    return true;
}

std::optional<EepromImage> SimBus::Eeprom(std::string_view serial) const
{
    std::lock_guard lock(m_mutex);
    const Slot* slot = FindAny(serial);
    if (slot == nullptr) {
        return std::nullopt;
    }
    // A copy of the present contents, which after programming can already differ from the listed
    // identity.
    return slot->adapter->Eeprom();
}

std::optional<LineSettings> SimBus::Line(std::string_view serial) const
{
    std::lock_guard lock(m_mutex);
    const Slot* slot = FindAny(serial);
    if (slot == nullptr) {
        return std::nullopt;
    }
    return slot->adapter->Line();
}

// ---- Faults ------------------------------------------------------------------------------

bool SimBus::InjectReplyFault(std::string_view serial, ReplyFault fault, unsigned count,
                              std::size_t piece)
{
    std::lock_guard lock(m_mutex);
    Slot* slot = FindAny(serial);
    if (slot == nullptr) {
        return false;
    }
    slot->adapter->AddReplyFault(fault, count, piece);
    return true;
}

void SimBus::FailOperation(DriverOp op, FT_STATUS status, unsigned afterCalls, unsigned times,
                           std::string serial)
{
    std::lock_guard lock(m_mutex);
    m_faults.Fail(op, status, afterCalls, times, std::move(serial));
}

void SimBus::PullOnOperation(std::string serial, DriverOp op, unsigned afterCalls)
{
    std::lock_guard lock(m_mutex);
    m_faults.PullOn(std::move(serial), op, afterCalls);
}

void SimBus::ThrowFromDriver()
{
    std::lock_guard lock(m_mutex);
    m_faults.Throw();
}

bool SimBus::DriverMustThrow()
{
    std::lock_guard lock(m_mutex);
    return m_faults.MustThrow();
}

unsigned SimBus::DriverThrowCount() const
{
    std::lock_guard lock(m_mutex);
    return m_faults.ThrowCount();
}

void SimBus::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.Clear();
    for (auto& slot : m_slots) {
        slot->adapter->ClearReplyFaults();
    }
}

unsigned SimBus::CallCount(DriverOp op) const
{
    std::lock_guard lock(m_mutex);
    return m_faults.CallCount(op);
}

// ---- Driver operations -------------------------------------------------------------------
// The driver has checked every pointer and argument it can before it calls these.

SimBus::Slot* SimBus::Enter(DriverOp op, SimHandle handle, Verdict& verdict, FT_STATUS& status)
{
    // The caller holds the mutex. On a null result status says why: an injected failure comes
    // first, even for a bad handle, then a dead handle, then an unknown one. A call without a live
    // slot is counted too, but with no serial number, so faults limited to one adapter pass it by.
    Slot* slot = FindByHandle(handle);
    verdict = m_faults.Consult(op, slot != nullptr ? slot->adapter->SerialNumber() : "");
    if (verdict.failure) {
        status = *verdict.failure;
        return nullptr;
    }
    if (slot == nullptr) {
        status = m_deadHandles.contains(handle) ? FT_IO_ERROR : FT_INVALID_HANDLE;
    }
    return slot;
}

FT_STATUS SimBus::CountAdapters(DWORD& count)
{
    std::lock_guard lock(m_mutex);
    const Verdict verdict = m_faults.Consult(DriverOp::ListDevices, {});
    if (verdict.failure) {
        return *verdict.failure;
    }
    // The count is taken before hidden ports are stepped down. With three adapters and one just
    // cycled, this call gives 2 and the next gives 3.
    count = static_cast<DWORD>(Listing().size());
    // A cycled port misses this count and is back, freshly enumerated, for the next one.
    for (auto& slot : m_slots) {
        if (slot->plugged && slot->hiddenListings > 0 && --slot->hiddenListings == 0) {
            slot->adapter->Enumerate();
            slot->adapter->PowerUp();
        }
    }
    return FT_OK;
}

FT_STATUS SimBus::SerialNumberAt(DWORD index, std::string& serial)
{
    std::lock_guard lock(m_mutex);
    const Verdict verdict = m_faults.Consult(DriverOp::ListDevices, {});
    if (verdict.failure) {
        return *verdict.failure;
    }
    // Shares its operation, and so its call count and faults, with CountAdapters, but does not
    // step a hidden port down: polling indexes alone does not bring a cycled port back.
    const std::vector<Slot*> listed = Listing();
    if (index >= listed.size()) {
        return FT_DEVICE_NOT_FOUND;
    }
    serial = listed[index]->adapter->SerialNumber();
    return FT_OK;
}

FT_STATUS SimBus::Open(std::string_view serial, SimHandle& handle)
{
    std::lock_guard lock(m_mutex);
    const Verdict verdict = m_faults.Consult(DriverOp::OpenEx, serial);
    if (verdict.failure) {
        return *verdict.failure;
    }
    Slot* slot = FindListed(serial);
    if (slot == nullptr) {
        return FT_DEVICE_NOT_FOUND;
    }
    if (slot->handle != 0) {
        return FT_DEVICE_NOT_OPENED;  // one handle per adapter, as with the real driver
    }
    slot->handle = m_nextHandle++;
    handle = slot->handle;
    // The handle was copied out first, because pulling sets the slot's to 0. The host gets FT_OK
    // and a handle that is already dead.
    if (verdict.pullAfter) {
        PullLocked(*slot);
    }
    return FT_OK;
}

FT_STATUS SimBus::Close(SimHandle handle)
{
    std::lock_guard lock(m_mutex);
    Verdict verdict;
    FT_STATUS status = FT_OK;
    Slot* slot = Enter(DriverOp::Close, handle, verdict, status);
    // Tests the failure and not the slot, because a dead handle also gives a null slot and must
    // still be closable. An injected failure leaves the handle as it was.
    if (verdict.failure) {
        return status;
    }
    // Succeeds once for a dead handle; closing it again ends in FT_INVALID_HANDLE.
    if (m_deadHandles.erase(handle) > 0) {
        return FT_OK;  // the adapter is gone; closing frees what is left of the handle
    }
    if (slot == nullptr) {
        return status;
    }
    slot->handle = 0;
    return FT_OK;
}

// Runs body on the open adapter with the mutex held throughout, so a body that waited would hold
// up the whole bus. A requested pull follows even when body returned an error, and the host still
// gets body's status.
template <typename Body>
FT_STATUS SimBus::OnHandle(DriverOp op, SimHandle handle, Body body)
{
    std::lock_guard lock(m_mutex);
    Verdict verdict;
    FT_STATUS status = FT_OK;
    Slot* slot = Enter(op, handle, verdict, status);
    if (slot == nullptr) {
        return status;
    }
    status = body(*slot);
    if (verdict.pullAfter) {
        PullLocked(*slot);
    }
    return status;
}

FT_STATUS SimBus::ReadEeprom(SimHandle handle, FT_PROGRAM_DATA& data)
{
    // The sim:: prefix is needed: the member function of the same name hides the free one.
    return OnHandle(DriverOp::EE_Read, handle,
                    [&](Slot& slot) { return sim::ReadEeprom(slot.adapter->Eeprom(), &data); });
}

FT_STATUS SimBus::ProgramEeprom(SimHandle handle, const FT_PROGRAM_DATA& data)
{
    // Changes the stored image only; the listed serial number stays until the port is cycled or
    // the adapter replugged.
    return OnHandle(DriverOp::EE_Program, handle,
                    [&](Slot& slot) { return sim::ProgramEeprom(&data, slot.adapter->Eeprom()); });
}

FT_STATUS SimBus::SetBaudRate(SimHandle handle, DWORD baudRate)
{
    return OnHandle(DriverOp::SetBaudRate, handle, [&](Slot& slot) {
        // A refused rate leaves the old one in force. A rate in range but other than 19200 is
        // accepted, yet bytes written at it do not reach the meter.
        if (baudRate < kLowestBaudRate || baudRate > kHighestBaudRate) {
            return FT_INVALID_BAUD_RATE;
        }
        slot.adapter->Line().baudRate = baudRate;
        return FT_OK;
    });
}

FT_STATUS SimBus::SetDataCharacteristics(SimHandle handle, uint8_t wordLength, uint8_t stopBits,
                                         uint8_t parity)
{
    return OnHandle(DriverOp::SetDataCharacteristics, handle, [&](Slot& slot) {
        // Stored as given; anything but 8 data bits, 1 stop bit and no parity cuts the meter off.
        LineSettings& line = slot.adapter->Line();
        line.wordLength = wordLength;
        line.stopBits = stopBits;
        line.parity = parity;
        return FT_OK;
    });
}

FT_STATUS SimBus::SetFlowControl(SimHandle handle, uint16_t flowControl, uint8_t, uint8_t)
{
    return OnHandle(DriverOp::SetFlowControl, handle, [&](Slot& slot) {
        // Only recorded: delivery to the meter does not depend on it, and the two character
        // arguments are ignored.
        slot.adapter->Line().flowControl = flowControl;
        return FT_OK;
    });
}

FT_STATUS SimBus::Purge(SimHandle handle, DWORD mask)
{
    return OnHandle(DriverOp::Purge, handle, [&](Slot& slot) {
        // An unknown bit refuses the whole call before anything is emptied; a mask of 0 passes and
        // empties nothing.
        if ((mask & ~(FT_PURGE_RX | FT_PURGE_TX)) != 0) {
            return FT_INVALID_PARAMETER;
        }
        if ((mask & FT_PURGE_RX) != 0) {
            slot.adapter->Wire().Purge(WireClock::now());
        }
        return FT_OK;  // written bytes reach the meter at once: nothing waits to be sent
    });
}

FT_STATUS SimBus::SetTimeouts(SimHandle handle, DWORD readTimeoutMs, DWORD writeTimeoutMs)
{
    return OnHandle(DriverOp::SetTimeouts, handle, [&](Slot& slot) {
        // Read works out its deadline once at the start, so a change does not reach a read that is
        // already waiting.
        slot.adapter->Line().readTimeoutMs = readTimeoutMs;
        slot.adapter->Line().writeTimeoutMs = writeTimeoutMs;
        return FT_OK;
    });
}

FT_STATUS SimBus::GetStatus(SimHandle handle, DWORD& rxBytes, DWORD& txBytes, DWORD& eventWord)
{
    return OnHandle(DriverOp::GetStatus, handle, [&](Slot& slot) {
        // Each query also opens the wire's next gate, so a split reply comes in only as the host
        // keeps asking.
        rxBytes = static_cast<DWORD>(slot.adapter->Wire().StatusQuery(WireClock::now()));
        txBytes = 0;
        eventWord = 0;
        return FT_OK;
    });
}

FT_STATUS SimBus::Write(SimHandle handle, const void* buffer, DWORD count, DWORD& bytesWritten)
{
    return OnHandle(DriverOp::Write, handle, [&](Slot& slot) {
        const std::string_view bytes(static_cast<const char*>(buffer), count);
        slot.adapter->HostWrites(bytes, WireClock::now(), m_paced);
        // All bytes count as written even when the line settings or a break keep them from the
        // meter, so the host notices only by the missing reply.
        bytesWritten = count;
        return FT_OK;
    });
}

FT_STATUS SimBus::SetBreak(SimHandle handle, bool on)
{
    // Setting and releasing are separate operations for call counts and faults.
    return OnHandle(on ? DriverOp::SetBreakOn : DriverOp::SetBreakOff, handle, [&](Slot& slot) {
        slot.adapter->SetBreak(on);
        return FT_OK;
    });
}

FT_STATUS SimBus::CyclePort(SimHandle handle)
{
    return OnHandle(DriverOp::CyclePort, handle, [&](Slot& slot) {
        // The host has to open the adapter again, and can do so only after a CountAdapters call
        // has brought the port back.
        KillHandle(slot);
        slot.hiddenListings = 1;
        return FT_OK;
    });
}

FT_STATUS SimBus::Read(SimHandle handle, void* buffer, DWORD count, DWORD& bytesRead)
{
    // Set first, so that a failed call reports 0 bytes.
    bytesRead = 0;
    std::unique_lock lock(m_mutex);
    Verdict verdict;
    FT_STATUS status = FT_OK;
    // Does not go through OnHandle, which would hold the mutex during the wait and keep Pull and
    // calls on other adapters from running.
    Slot* slot = Enter(DriverOp::Read, handle, verdict, status);
    if (slot == nullptr) {
        return status;
    }
    const auto deadline =
        WireClock::now() + std::chrono::milliseconds(slot->adapter->Line().readTimeoutMs);
    std::string taken;
    for (;;) {
        const auto now = WireClock::now();
        ReceiveWire& wire = slot->adapter->Wire();
        taken += wire.Take(count - taken.size(), now);
        // Unpaced, the read does not wait and returns what is there. A timeout is no error: the
        // host gets FT_OK with fewer bytes than it asked for.
        if (taken.size() == count || !m_paced || now >= deadline) {
            break;
        }
        // With no arrival known the deadline stands in, and the recheck time caps both. A byte due
        // in 520 microseconds wakes the loop then; with nothing on its way and 1000 ms left, it
        // wakes after 20 ms.
        const auto next = wire.NextArrival(now).value_or(deadline);
        const auto wake = std::min({next, deadline, now + kReadRecheck});
        lock.unlock();
        std::this_thread::sleep_until(wake);
        lock.lock();
        // The slot is looked up again because Configure may have destroyed it, or a pull or port
        // cycle killed the handle, while the mutex was free.
        slot = FindByHandle(handle);
        if (slot == nullptr) {
            break;  // pulled while waiting: hand out what came before
        }
    }
    // These bytes are already off the wire, so they are handed out even when the adapter is gone
    // and FT_IO_ERROR follows.
    if (!taken.empty()) {
        std::memcpy(buffer, taken.data(), taken.size());
    }
    bytesRead = static_cast<DWORD>(taken.size());
    if (slot == nullptr) {
        return FT_IO_ERROR;
    }
    if (verdict.pullAfter) {
        PullLocked(*slot);
    }
    return FT_OK;
}

}  // namespace tavrin::sim
