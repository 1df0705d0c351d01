/*
 * Serves the driver calls by forwarding each one to a port object that the driver owns. A handle
 * is the address of an FtdiPort kept in m_ports from FT_OpenEx until FT_Close, and the calls that
 * take one look it up there first. Listing and opening go through m_adapters, whose context and
 * devices the ports use, so ports have to go before it does. Arguments of port calls are checked
 * after the handle, so a bad handle is the error reported when both are wrong.
 */
#include "ftd2xx/ftdi/FtdiDriver.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ftd2xx/ftdi/FtdiBackend.h"
#include "ftd2xx/ftdi/ProgramData.h"
#include "link/ListingFlags.h"
#include "link/Text.h"

namespace tavrin {

std::unique_ptr<FtDriver> CreateFtdiDriver()
{
    return std::make_unique<ftdi::FtdiDriver>();
}

namespace ftdi {

FtdiDriver::~FtdiDriver()
{
    m_ports.clear();  // every handle closes before libusb's context ends with m_adapters
}

// The handle is compared with the stored addresses and not dereferenced, so null or an unknown
// value ends as a null result without its memory being touched.
FtdiPort* FtdiDriver::Find(FT_HANDLE handle)
{
    const auto it = std::find_if(m_ports.begin(), m_ports.end(),
                                 [handle](const auto& port) { return port.get() == handle; });
    return it == m_ports.end() ? nullptr : it->get();
}

// Runs the operation on the port behind the handle, or returns FT_INVALID_HANDLE without calling
// it. The lambdas capture by reference, which works because they run before this returns.
template <typename Operation>
FT_STATUS FtdiDriver::OnPort(FT_HANDLE handle, Operation operation)
{
    FtdiPort* port = Find(handle);
    return port == nullptr ? FT_INVALID_HANDLE : operation(*port);
}

FT_STATUS FtdiDriver::FT_ListDevices(void* arg1, void* arg2, DWORD flags)
{
    const ListingRequest request = ReadListingFlags(flags);
    if (request == ListingRequest::Count) {
        if (arg1 == nullptr) {
            return FT_INVALID_PARAMETER;
        }
        *static_cast<DWORD*>(arg1) = static_cast<DWORD>(m_adapters.Count());
        return FT_OK;
    }
    if (request == ListingRequest::SerialNumber) {
        if (arg2 == nullptr) {
            return FT_INVALID_PARAMETER;
        }
        // In a listing by index arg1 is not a pointer to anything: the index itself travels in the
        // pointer value, so index 0 arrives as null and is valid.
        const auto index = static_cast<std::size_t>(reinterpret_cast<uintptr_t>(arg1));
        // The index is checked against this list and not against a count given out earlier, so an
        // index past the present end gives FT_DEVICE_NOT_FOUND.
        const std::vector<ListedAdapter> adapters = m_adapters.List();
        if (index >= adapters.size()) {
            return FT_DEVICE_NOT_FOUND;
        }
        // An adapter that is listed but whose serial number cannot be had gets a different status
        // from an index that is out of range.
        const auto serialNumber = m_adapters.SerialNumber(adapters[index]);
        if (!serialNumber) {
            return FT_DEVICE_NOT_OPENED;
        }
        CopyText(static_cast<char*>(arg2), kSerialNumberSize, *serialNumber);
        return FT_OK;
    }
    return FT_NOT_SUPPORTED;
}

FT_STATUS FtdiDriver::FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle)
{
    if (flags != FT_OPEN_BY_SERIAL_NUMBER || arg == nullptr || handle == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    const char* text = static_cast<const char*>(arg);
    // The caller's text is read for at most kSerialNumberSize bytes. With no terminator among them
    // it is refused, so the longest serial number accepted has kSerialNumberSize - 1 characters.
    const std::size_t length = strnlen(text, kSerialNumberSize);
    if (length == kSerialNumberSize) {
        return FT_INVALID_PARAMETER;
    }
    const std::string serialNumber(text, length);

    for (const ListedAdapter& adapter : m_adapters.List()) {
        // SerialNumber gives an optional, and an empty one is unequal to any string, even an empty
        // one. An adapter whose serial number cannot be read is therefore passed over and the
        // search goes on.
        if (m_adapters.SerialNumber(adapter) != serialNumber) {
            continue;
        }
        // One device gets one port at a time. The test compares device pointers, so it relies on
        // m_adapters giving the same pointer for a device that is still open.
        const bool alreadyOpen = std::any_of(m_ports.begin(), m_ports.end(), [&](const auto& port) {
            return port->Device() == adapter.device.get();
        });
        if (alreadyOpen) {
            return FT_DEVICE_NOT_OPENED;
        }
        std::unique_ptr<FtdiPort> port;
        // The first adapter with a matching serial number decides the result: if it fails to open,
        // its status is returned and later matches are not tried. The caller's handle is written
        // only on success.
        const FT_STATUS status = FtdiPort::Open(m_adapters.Context(), adapter.device.get(), &port);
        if (status != FT_OK) {
            return status;
        }
        *handle = port.get();
        // The vector holds owning pointers, so when it grows the ports stay where they are and
        // handles already given out remain valid.
        m_ports.push_back(std::move(port));
        return FT_OK;
    }
    return FT_DEVICE_NOT_FOUND;
}

FT_STATUS FtdiDriver::FT_Close(FT_HANDLE handle)
{
    const auto it = std::find_if(m_ports.begin(), m_ports.end(),
                                 [handle](const auto& port) { return port.get() == handle; });
    if (it == m_ports.end()) {
        return FT_INVALID_HANDLE;
    }
    // Erasing the entry destroys the port, so the handle must not be used after this.
    m_ports.erase(it);
    return FT_OK;
}

FT_STATUS FtdiDriver::FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    return OnPort(handle, [&](FtdiPort& port) { return port.ReadEeprom(data); });
}

FT_STATUS FtdiDriver::FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    return OnPort(handle, [&](FtdiPort& port) {
        return data == nullptr ? FT_INVALID_PARAMETER : port.ProgramEeprom(*data);
    });
}

FT_STATUS FtdiDriver::FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate)
{
    return OnPort(handle, [&](FtdiPort& port) { return port.SetBaudRate(baudRate); });
}

FT_STATUS FtdiDriver::FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength,
                                                uint8_t stopBits, uint8_t parity)
{
    return OnPort(handle, [&](FtdiPort& port) {
        return port.SetDataCharacteristics(wordLength, stopBits, parity);
    });
}

FT_STATUS FtdiDriver::FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                        uint8_t xoff)
{
    return OnPort(handle,
                  [&](FtdiPort& port) { return port.SetFlowControl(flowControl, xon, xoff); });
}

FT_STATUS FtdiDriver::FT_Purge(FT_HANDLE handle, DWORD mask)
{
    return OnPort(handle, [&](FtdiPort& port) { return port.Purge(mask); });
}

FT_STATUS FtdiDriver::FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs)
{
    // Only remembered: the chip has no time-outs of its own.
    return OnPort(handle, [&](FtdiPort& port) {
        port.SetTimeouts(readTimeoutMs, writeTimeoutMs);
        return FT_OK;
    });
}

FT_STATUS FtdiDriver::FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                   DWORD* eventWord)
{
    return OnPort(handle, [&](FtdiPort& port) {
        if (rxBytes == nullptr || txBytes == nullptr || eventWord == nullptr) {
            return FT_INVALID_PARAMETER;
        }
        return port.Status(rxBytes, txBytes, eventWord);
    });
}

FT_STATUS FtdiDriver::FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead)
{
    return OnPort(handle, [&](FtdiPort& port) {
        // A null buffer is accepted when count is 0, since nothing would be stored in it.
        if (bytesRead == nullptr || (buffer == nullptr && count > 0)) {
            return FT_INVALID_PARAMETER;
        }
        return port.Read(buffer, count, bytesRead);
    });
}

FT_STATUS FtdiDriver::FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                               DWORD* bytesWritten)
{
    return OnPort(handle, [&](FtdiPort& port) {
        if (bytesWritten == nullptr || (buffer == nullptr && count > 0)) {
            return FT_INVALID_PARAMETER;
        }
        return port.Write(buffer, count, bytesWritten);
    });
}

FT_STATUS FtdiDriver::FT_SetBreakOn(FT_HANDLE handle)
{
    return OnPort(handle, [](FtdiPort& port) { return port.SetBreak(true); });
}

FT_STATUS FtdiDriver::FT_SetBreakOff(FT_HANDLE handle)
{
    return OnPort(handle, [](FtdiPort& port) { return port.SetBreak(false); });
}

FT_STATUS FtdiDriver::FT_CyclePort(FT_HANDLE handle)
{
    return OnPort(handle, [&](FtdiPort& port) {
        const FT_STATUS status = port.Cycle();
        // The adapter list is told of the cycle only when it succeeded. The port stays in m_ports
        // either way, so the caller still has to close the handle.
        if (status == FT_OK) {
            m_adapters.MissNextCount(port.Device());
        }
        return status;
    });
}

}  // namespace ftdi
}  // namespace tavrin
