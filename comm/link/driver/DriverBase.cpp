/*
 * Maps handle numbers to open ports and forwards each operation to the port behind its handle.
 * Opening asks the backend for a port and files it under a new number; the operations on a handle
 * then go through one lookup helper, and a successful close removes the entry. Listings and opens
 * go to the backend's own functions instead, since no port exists yet. Each call first clears the
 * failure text of the one before, so that text has to be fetched before the next operation.
 */
#include "link/driver/DriverBase.h"

#include <cstring>

#include "link/ListingFlags.h"
#include "link/Text.h"

namespace tavrin {

namespace {

// The chip's data characteristics: 7 or 8 data bits, 1 or 2 stop bits, parity none, odd,
// even, mark or space.
bool ChipHas(uint8_t wordLength, uint8_t stopBits, uint8_t parity)
{
    // Parity is unsigned and its codes run without a gap from none (0) to space (4), so one upper
    // bound checks them all.
    return (wordLength == FT_BITS_7 || wordLength == FT_BITS_8) &&
           (stopBits == FT_STOP_BITS_1 || stopBits == FT_STOP_BITS_2) && parity <= FT_PARITY_SPACE;
}

}  // namespace

// The handle is only a key to look up, never a pointer to follow, so a stale one simply misses the
// table. Argument checks sit inside the operations passed in, which means an unknown handle is
// reported ahead of a bad argument.
template <typename Operation>
FT_STATUS DriverBase::OnPort(FT_HANDLE handle, Operation operation)
{
    m_failureText.clear();
    const auto found = m_ports.find(reinterpret_cast<uintptr_t>(handle));
    if (found == m_ports.end()) {
        return FT_INVALID_HANDLE;
    }
    DriverPort& port = *found->second;
    const FT_STATUS status = operation(port);
    // Taken after every operation, but kept only when the status is a failure, so a success leaves
    // the text empty.
    std::string failure = port.TakeFailureText();
    if (status != FT_OK) {
        m_failureText = std::move(failure);
    }
    return status;
}

FT_STATUS DriverBase::FT_ListDevices(void* arg1, void* arg2, DWORD flags)
{
    m_failureText.clear();
    switch (ReadListingFlags(flags)) {
        case ListingRequest::Count:
            if (arg1 == nullptr) {
                return FT_INVALID_PARAMETER;
            }
            return CountAdapters(*static_cast<DWORD*>(arg1));
        case ListingRequest::SerialNumber: {
            if (arg2 == nullptr) {
                return FT_INVALID_PARAMETER;
            }
            // The index travels in the pointer argument itself.
            const auto index = static_cast<DWORD>(reinterpret_cast<uintptr_t>(arg1));
            // The backend fills a local string first, so the caller's buffer stays untouched when
            // the lookup fails.
            std::string serialNumber;
            const FT_STATUS status = SerialNumberAt(index, serialNumber);
            if (status == FT_OK) {
                CopyText(static_cast<char*>(arg2), kSerialNumberArgumentSize, serialNumber);
            }
            return status;
        }
        case ListingRequest::Unsupported:
            break;
    }
    return FT_NOT_SUPPORTED;  // listings by description or location are not offered
}

FT_STATUS DriverBase::FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle)
{
    m_failureText.clear();
    if (flags != FT_OPEN_BY_SERIAL_NUMBER || arg == nullptr || handle == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    const char* text = static_cast<const char*>(arg);
    // The search stops at 64 bytes, so a text without a NUL is not read further. A result of 64
    // means no end was found and is refused; 63 characters is the longest serial number accepted.
    const std::size_t length = ::strnlen(text, kSerialNumberArgumentSize);
    if (length == kSerialNumberArgumentSize) {
        return FT_INVALID_PARAMETER;
    }
    std::unique_ptr<DriverPort> port;
    const FT_STATUS status = Open(std::string_view(text, length), port);
    if (status != FT_OK) {
        return status;
    }
    // A backend that reports success without a port would otherwise leave a null entry in the
    // table, which the next operation on that handle would dereference.
    if (port == nullptr) {
        return FT_OTHER_ERROR;
    }
    // Counting up before use makes the first handle 1, so no early handle equals null, which
    // callers use for "not open". A failed open uses up no number.
    m_ports.emplace(++m_lastHandle, std::move(port));
    *handle = reinterpret_cast<FT_HANDLE>(m_lastHandle);
    return FT_OK;
}

FT_STATUS DriverBase::FT_Close(FT_HANDLE handle)
{
    // The entry is erased only after the helper has returned, because the helper still reads the
    // failure text from the port once the close is done. If the close fails, the port stays in the
    // table and the same handle can be closed again.
    const FT_STATUS status = OnPort(handle, [](DriverPort& port) { return port.Close(); });
    if (status == FT_OK) {
        m_ports.erase(reinterpret_cast<uintptr_t>(handle));
    }
    return status;
}

FT_STATUS DriverBase::FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    return OnPort(handle, [&](DriverPort& port) {
        return data == nullptr ? FT_INVALID_PARAMETER : port.ReadEeprom(*data);
    });
}

FT_STATUS DriverBase::FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    return OnPort(handle, [&](DriverPort& port) {
        return data == nullptr ? FT_INVALID_PARAMETER : port.ProgramEeprom(*data);
    });
}

FT_STATUS DriverBase::FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate)
{
    return OnPort(handle, [&](DriverPort& port) { return port.SetBaudRate(baudRate); });
}

FT_STATUS DriverBase::FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength,
                                                uint8_t stopBits, uint8_t parity)
{
    return OnPort(handle, [&](DriverPort& port) {
        // Checked here so that a port is only ever asked for a combination the chip has.
        return ChipHas(wordLength, stopBits, parity)
                   ? port.SetDataCharacteristics(wordLength, stopBits, parity)
                   : FT_INVALID_PARAMETER;
    });
}

FT_STATUS DriverBase::FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                        uint8_t xoff)
{
    return OnPort(handle,
                  [&](DriverPort& port) { return port.SetFlowControl(flowControl, xon, xoff); });
}

FT_STATUS DriverBase::FT_Purge(FT_HANDLE handle, DWORD mask)
{
    return OnPort(handle, [&](DriverPort& port) { return port.Purge(mask); });
}

FT_STATUS DriverBase::FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs)
{
    return OnPort(
        handle, [&](DriverPort& port) { return port.SetTimeouts(readTimeoutMs, writeTimeoutMs); });
}

FT_STATUS DriverBase::FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                   DWORD* eventWord)
{
    return OnPort(handle, [&](DriverPort& port) {
        if (rxBytes == nullptr || txBytes == nullptr || eventWord == nullptr) {
            return FT_INVALID_PARAMETER;
        }
        return port.GetStatus(*rxBytes, *txBytes, *eventWord);
    });
}

FT_STATUS DriverBase::FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead)
{
    return OnPort(handle, [&](DriverPort& port) {
        // A null buffer is accepted when the count is 0, as nothing would be stored in it. The
        // byte count is zeroed before the port runs, so a read that fails early reports 0 and not
        // the caller's old value.
        if (bytesRead == nullptr || (buffer == nullptr && count > 0)) {
            return FT_INVALID_PARAMETER;
        }
        *bytesRead = 0;
        return port.Read(buffer, count, *bytesRead);
    });
}

FT_STATUS DriverBase::FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                               DWORD* bytesWritten)
{
    return OnPort(handle, [&](DriverPort& port) {
        // Same rules as for reading: the count pointer is required, the buffer only when there are
        // bytes to send.
        if (bytesWritten == nullptr || (buffer == nullptr && count > 0)) {
            return FT_INVALID_PARAMETER;
        }
        *bytesWritten = 0;
        return port.Write(buffer, count, *bytesWritten);
    });
}

FT_STATUS DriverBase::FT_SetBreakOn(FT_HANDLE handle)
{
    return OnPort(handle, [](DriverPort& port) { return port.SetBreak(true); });
}

FT_STATUS DriverBase::FT_SetBreakOff(FT_HANDLE handle)
{
    return OnPort(handle, [](DriverPort& port) { return port.SetBreak(false); });
}

FT_STATUS DriverBase::FT_CyclePort(FT_HANDLE handle)
{
    // The handle stays in the table whatever the outcome, so the caller still has to close it.
    return OnPort(handle, [](DriverPort& port) { return port.CyclePort(); });
}

}  // namespace tavrin
