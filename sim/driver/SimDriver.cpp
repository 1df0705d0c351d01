/*
 * Carries driver calls to the one SimBus of the process. SimDriver opens an adapter by serial
 * number and wraps the handle number the bus gives in a SimPort, which passes that number along
 * with each later call. Neither class keeps adapter state, so what a test changes on the bus shows
 * at the next call. Statuses come back from the bus unchanged.
 */
#include "sim/driver/SimDriver.h"

#include <stdexcept>

#include "link/driver/DriverBase.h"
#include "sim/bus/SimBus.h"

namespace tavrin::sim {

namespace {

// Every call on the bus starts here, so that a test can make the driver throw (SimBus).
SimBus& Driven()
{
    SimBus& bus = SimBus::Instance();
    // Asked before the bus operation starts, so a call that throws here has changed nothing on the
    // adapter.
    if (bus.DriverMustThrow()) {
        throw std::runtime_error("simulated driver failure");
    }
    return bus;
}

// One handle: the bus's own number for it, which the bus never hands out twice.
class SimPort final : public DriverPort {
public:
    explicit SimPort(SimHandle handle) : m_handle(handle) {}

    // The port keeps its number after closing. As numbers are not reused, a late call through it
    // cannot reach an adapter opened since.
    FT_STATUS Close() override { return Driven().Close(m_handle); }
    FT_STATUS ReadEeprom(FT_PROGRAM_DATA& data) override
    {
        return Driven().ReadEeprom(m_handle, data);
    }
    FT_STATUS ProgramEeprom(const FT_PROGRAM_DATA& data) override
    {
        return Driven().ProgramEeprom(m_handle, data);
    }
    FT_STATUS SetBaudRate(DWORD baudRate) override
    {
        return Driven().SetBaudRate(m_handle, baudRate);
    }
    FT_STATUS SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) override
    {
        return Driven().SetDataCharacteristics(m_handle, wordLength, stopBits, parity);
    }
    FT_STATUS SetFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff) override
    {
        return Driven().SetFlowControl(m_handle, flowControl, xon, xoff);
    }
    FT_STATUS Purge(DWORD mask) override { return Driven().Purge(m_handle, mask); }
    FT_STATUS SetTimeouts(DWORD readTimeoutMs, DWORD writeTimeoutMs) override
    {
        return Driven().SetTimeouts(m_handle, readTimeoutMs, writeTimeoutMs);
    }
    FT_STATUS GetStatus(DWORD& rxBytes, DWORD& txBytes, DWORD& eventWord) override
    {
        return Driven().GetStatus(m_handle, rxBytes, txBytes, eventWord);
    }
    FT_STATUS Read(void* buffer, DWORD count, DWORD& bytesRead) override
    {
        return Driven().Read(m_handle, buffer, count, bytesRead);
    }
    FT_STATUS Write(const void* buffer, DWORD count, DWORD& bytesWritten) override
    {
        return Driven().Write(m_handle, buffer, count, bytesWritten);
    }
    FT_STATUS SetBreak(bool on) override { return Driven().SetBreak(m_handle, on); }
    // The bus ends the handle here, so the adapter must be opened again, through a new port,
    // before further use.
    FT_STATUS CyclePort() override { return Driven().CyclePort(m_handle); }

private:
    SimHandle m_handle;
};

class SimDriver final : public DriverBase {
public:
    // Goes to the bus directly, not through Driven(), so a driver can still be made while a test
    // has ThrowFromDriver in force.
    SimDriver() { SimBus::Instance().ConfigureFromEnvironment(); }

    // The simulated bus lists its adapters as they are: nothing to wait for.
    bool NeedsListingPauses() const override { return false; }

protected:
    FT_STATUS CountAdapters(DWORD& count) override { return Driven().CountAdapters(count); }
    FT_STATUS SerialNumberAt(DWORD index, std::string& serialNumber) override
    {
        return Driven().SerialNumberAt(index, serialNumber);
    }
    FT_STATUS Open(std::string_view serialNumber, std::unique_ptr<DriverPort>& port) override
    {
        SimHandle handle = 0;
        const FT_STATUS status = Driven().Open(serialNumber, handle);
        // A port exists only for a handle the bus really opened; on failure the caller's port is
        // left as it was.
        if (status == FT_OK) {
            port = std::make_unique<SimPort>(handle);
        }
        return status;
    }
};

}  // namespace

// Each call makes a separate driver, but all of them reach the same bus and its adapters.
std::unique_ptr<FtDriver> CreateSimDriver()
{
    return std::make_unique<SimDriver>();
}

}  // namespace tavrin::sim
