/*
 * Implements the driver calls over kernel ttys and sysfs. FT_OpenEx only records the chosen
 * adapter in a Link, whose address is the handle; the tty itself is opened by Hold, on the first
 * call that needs the line. Calls that use the line go through Hold and then pass the port's
 * status through Reported, which traces a failed system call and clears it. Before a node is
 * opened, and again while it is polled, the remembered adapter is compared with sysfs, because a
 * tty name can pass to another adapter.
 */
#include "ftd2xx/tty/TtyDriver.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

#include "ftd2xx/tty/TtyBackend.h"
#include "ftd2xx/tty/UsbReset.h"
#include "link/ListingFlags.h"
#include "link/ProgramDataBlock.h"
#include "link/Text.h"

namespace tavrin {
namespace fs = std::filesystem;

namespace {

// Sizes of the caller's buffers that the program-data block's string pointers aim at; the
// serial-number buffer of a listing by index has the same size.
using program_data::kDescriptionSize;
using program_data::kManufacturerIdSize;
using program_data::kManufacturerSize;
using program_data::kSerialNumberSize;

// Adapter text is data from a device: copied bounded by the destination, always terminated.
// A string the caller aimed at no buffer is left out.
void CopyAdapterText(char* destination, std::size_t size, std::string_view text)
{
    if (destination != nullptr)
        CopyText(destination, size, text);
}

// The serial number as a listing hands it out, so that it opens the same adapter again.
std::string ListedSerialNumber(const TtyAdapter& adapter)
{
    // One byte is kept for the terminator. FT_OpenEx compares against this same shortened form, so
    // a serial number too long for the listing buffer can still be opened by what was listed.
    return adapter.serialNumber.substr(0, kSerialNumberSize - 1);
}

// Leading decimal digits of an attribute such as bMaxPower ("90mA").
std::optional<unsigned> LeadingNumber(const std::optional<std::string>& text, int base)
{
    if (!text)
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] =
        std::from_chars(text->data(), text->data() + text->size(), value, base);
    // Text after the digits is accepted, but at least one digit is required: "90mA" gives 90 in
    // base 10, and "mA" gives nothing.
    if (error != std::errc() || end == text->data())
        return std::nullopt;
    return value;
}

}  // namespace

// The driver keeps the trace pointer and writes to it from later calls, so the sink has to outlive
// the driver. Null turns tracing off.
std::unique_ptr<FtDriver> CreateTtyDriver(TraceSink* trace)
{
    return std::make_unique<TtyDriver>(TtyRootsFromEnvironment(), trace);
}

// The listing is built from m_roots because the parameter has been moved from by then. This needs
// m_roots to be declared before m_listing in the class, since members are initialized in that
// order.
TtyDriver::TtyDriver(TtyRoots roots, TraceSink* trace, ListingSeams listingSeams)
    : m_roots(std::move(roots)), m_listing(m_roots, std::move(listingSeams)), m_trace(trace)
{}

TtyDriver::~TtyDriver() = default;

// Looks the handle up by address without dereferencing it. The calls here use this, and not Hold,
// when they have to work without taking the port.
TtyDriver::Link* TtyDriver::Find(FT_HANDLE handle)
{
    const auto it = std::find_if(m_links.begin(), m_links.end(),
                                 [handle](const auto& link) { return link.get() == handle; });
    return it == m_links.end() ? nullptr : it->get();
}

// Gets the link with its port open, opening it now if necessary. On failure *link may be null, so
// callers must return the status before using it. A failed open leaves the link in place, and the
// next call tries again.
FT_STATUS TtyDriver::Hold(FT_HANDLE handle, Link** link)
{
    *link = Find(handle);
    if (*link == nullptr)
        return FT_INVALID_HANDLE;
    // A port already held is not compared with sysfs here; for such a port a pulled adapter shows
    // in the operation's own status or in FT_GetStatus.
    if ((*link)->port.IsOpen())
        return FT_OK;
    // Checked before opening, since the node's name may by now belong to a different adapter.
    if (!StillPresent(**link))
        return FT_DEVICE_NOT_FOUND;
    return Reported(**link, (*link)->port.Open((*link)->adapter.node));
}

FT_STATUS TtyDriver::Reported(Link& link, FT_STATUS status)
{
    // This has to be a copy: LastFailure returns a reference to the member that the next line
    // clears. Clearing it on every pass keeps an old failure from being traced with a later
    // status.
    const TtyPort::Failure failure = link.port.LastFailure();
    link.port.ForgetFailure();
    if (status != FT_OK && failure.call != nullptr && m_trace != nullptr) {
        m_trace->Line("tty " + link.adapter.node.string() + ": " + failure.call + ": " +
                      std::generic_category().message(failure.error));
    }
    return status;
}

// The same adapter means the same resolved USB directory and the same serial number. The directory
// alone is not enough, because another adapter plugged into the same socket can get the same path.
// For adapters without a serial number both sides are empty and the path decides.
bool TtyDriver::StillPresent(const Link& link) const
{
    const auto usbDevice = FindUsbDevice(link.adapter.entry, m_roots.sysfs);
    if (!usbDevice || *usbDevice != link.adapter.usbDevice)
        return false;
    return ReadAttribute(*usbDevice / "serial").value_or("") == link.adapter.serialNumber;
}

bool TtyDriver::HeldPortStillThere(const Link& link) const
{
    // Sysfs vouches for the adapter, and StillAt for the node that the open descriptor belongs to.
    // Both have to hold, as the device behind the name can change while the adapter's directory
    // looks the same.
    return StillPresent(link) && link.port.StillAt(link.adapter.node);
}

FT_STATUS TtyDriver::HeldPortWaiting(Link& link, DWORD* rxBytes)
{
    // The sysfs comparison costs several file accesses, so on a poll it is made only when the
    // listing's generation differs from the one last checked.
    if (link.listingSeen != m_listing.Generation()) {
        if (!HeldPortStillThere(link))
            return FT_DEVICE_NOT_FOUND;
        // Stored only after the check has passed, so a link that failed it is checked again on the
        // next poll.
        link.listingSeen = m_listing.Generation();
    }
    const FT_STATUS status = link.port.ReceiveCount(rxBytes);
    // After a failure the adapter is checked whatever the generation says, so that an unplugged
    // one is reported as FT_DEVICE_NOT_FOUND. If it is still there, the original status goes out
    // through Reported.
    if (status != FT_OK && !HeldPortStillThere(link)) {
        // A pulled adapter's line hangs up: nothing for the trace to explain.
        link.port.ForgetFailure();
        return FT_DEVICE_NOT_FOUND;
    }
    return Reported(link, status);
}

FT_STATUS TtyDriver::FT_ListDevices(void* arg1, void* arg2, DWORD flags)
{
    const ListingRequest request = ReadListingFlags(flags);
    if (request == ListingRequest::Count) {
        if (arg1 == nullptr)
            return FT_INVALID_PARAMETER;
        *static_cast<DWORD*>(arg1) = static_cast<DWORD>(m_listing.Current().size());
        return FT_OK;
    }
    if (request == ListingRequest::SerialNumber) {
        if (arg2 == nullptr)
            return FT_INVALID_PARAMETER;
        // The index itself is carried in the pointer value of arg1, so null means index 0.
        const auto index = static_cast<std::size_t>(reinterpret_cast<uintptr_t>(arg1));
        const auto& adapters = m_listing.Current();
        if (index >= adapters.size())
            return FT_DEVICE_NOT_FOUND;
        CopyText(static_cast<char*>(arg2), kSerialNumberSize, ListedSerialNumber(adapters[index]));
        return FT_OK;
    }
    return FT_NOT_SUPPORTED;
}

FT_STATUS TtyDriver::FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle)
{
    if (flags != FT_OPEN_BY_SERIAL_NUMBER || arg == nullptr || handle == nullptr)
        return FT_INVALID_PARAMETER;
    const char* text = static_cast<const char*>(arg);
    // Reads no more than kSerialNumberSize bytes of the caller's text and refuses it if no
    // terminator is among them.
    const std::size_t length = strnlen(text, kSerialNumberSize);
    if (length == kSerialNumberSize)
        return FT_INVALID_PARAMETER;
    const std::string serialNumber(text, length);

    // Two ttys of one USB device share its serial number; the first in name order is opened.
    for (const TtyAdapter& adapter : m_listing.Current()) {
        if (ListedSerialNumber(adapter) != serialNumber)
            continue;
        auto link = std::make_unique<Link>();
        // The link takes its own copy of the adapter, which serves as the reference for later
        // presence checks even when the listing has changed.
        link->adapter = adapter;
        link->listingSeen = m_listing.Generation();
        *handle = link.get();
        // Nothing has touched the tty yet, so opening the same serial number twice succeeds here.
        // The second link is refused when it first needs the line while the other holds the port.
        // The links are held by pointer, so handles stay valid as the vector grows.
        m_links.push_back(std::move(link));
        return FT_OK;
    }
    return FT_DEVICE_NOT_FOUND;
}

FT_STATUS TtyDriver::FT_Close(FT_HANDLE handle)
{
    const auto it = std::find_if(m_links.begin(), m_links.end(),
                                 [handle](const auto& link) { return link.get() == handle; });
    if (it == m_links.end())
        return FT_INVALID_HANDLE;
    // Destroys the link together with its port and time-outs; the handle must not be used
    // afterwards.
    m_links.erase(it);
    return FT_OK;
}

FT_STATUS TtyDriver::FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    // Find is enough here, since the data comes from sysfs and the remembered adapter. The call
    // therefore works while another holder has the port.
    const Link* link = Find(handle);
    if (link == nullptr)
        return FT_INVALID_HANDLE;
    if (data == nullptr)
        return FT_INVALID_PARAMETER;
    // Without this check the strings below could be read from a different adapter that now sits at
    // the same path.
    if (!StillPresent(*link))
        return FT_EEPROM_READ_FAILED;
    const TtyAdapter& adapter = link->adapter;
    data->VendorId = adapter.vendorId;
    data->ProductId = adapter.productId;
    // The full serial number is passed, and the copy is cut to the caller's buffer.
    CopyAdapterText(data->SerialNumber, kSerialNumberSize, adapter.serialNumber);
    CopyAdapterText(data->Description, kDescriptionSize,
                    ReadAttribute(adapter.usbDevice / "product").value_or(""));
    CopyAdapterText(data->Manufacturer, kManufacturerSize,
                    ReadAttribute(adapter.usbDevice / "manufacturer").value_or(""));
    // The manufacturer ID lives only in the adapter's EEPROM, which sysfs does not show.
    CopyAdapterText(data->ManufacturerId, kManufacturerIdSize, "");
    // The configuration the kernel chose tells the bus current and the power attributes.
    if (const auto maxPower = LeadingNumber(ReadAttribute(adapter.usbDevice / "bMaxPower"), 10))
        data->MaxPower = static_cast<uint16_t>(*maxPower);
    // The attribute is hexadecimal, with bit 6 for self-powered and bit 5 for remote wakeup: "a0"
    // gives 0 and 1, "e0" gives 1 and 1. If it cannot be read, the caller's fields keep the values
    // they had, as MaxPower does above.
    if (const auto attributes =
            LeadingNumber(ReadAttribute(adapter.usbDevice / "bmAttributes"), 16)) {
        data->SelfPowered = (*attributes & 0x40) != 0 ? 1 : 0;
        data->RemoteWakeup = (*attributes & 0x20) != 0 ? 1 : 0;
    }
    return FT_OK;
}

FT_STATUS TtyDriver::FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA*)
{
    // The kernel's USB-serial driver gives no way to rewrite the adapter's EEPROM.
    return Find(handle) == nullptr ? FT_INVALID_HANDLE : FT_NOT_SUPPORTED;
}

FT_STATUS TtyDriver::FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate)
{
    Link* link = nullptr;
    const FT_STATUS status = Hold(handle, &link);
    // The link is dereferenced only after Hold has succeeded. The other calls that use the line
    // follow the same pattern.
    return status != FT_OK ? status : Reported(*link, link->port.SetBaudRate(baudRate));
}

FT_STATUS TtyDriver::FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength,
                                               uint8_t stopBits, uint8_t parity)
{
    Link* link = nullptr;
    const FT_STATUS status = Hold(handle, &link);
    return status != FT_OK
               ? status
               : Reported(*link, link->port.SetDataCharacteristics(wordLength, stopBits, parity));
}

FT_STATUS TtyDriver::FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                       uint8_t xoff)
{
    Link* link = nullptr;
    const FT_STATUS status = Hold(handle, &link);
    return status != FT_OK ? status
                           : Reported(*link, link->port.SetFlowControl(flowControl, xon, xoff));
}

FT_STATUS TtyDriver::FT_Purge(FT_HANDLE handle, DWORD mask)
{
    Link* link = nullptr;
    const FT_STATUS status = Hold(handle, &link);
    return status != FT_OK ? status : Reported(*link, link->port.Purge(mask));
}

FT_STATUS TtyDriver::FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs)
{
    // Only remembered: the line is not touched until a read or write.
    Link* link = Find(handle);
    if (link == nullptr)
        return FT_INVALID_HANDLE;
    // Kept in the link and not in the port, so time-outs can be set before the tty is opened and
    // are used by each later read and write.
    link->readTimeout = std::chrono::milliseconds(readTimeoutMs);
    link->writeTimeout = std::chrono::milliseconds(writeTimeoutMs);
    return FT_OK;
}

FT_STATUS TtyDriver::FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                  DWORD* eventWord)
{
    Link* link = Find(handle);
    if (link == nullptr)
        return FT_INVALID_HANDLE;
    if (rxBytes == nullptr || txBytes == nullptr || eventWord == nullptr)
        return FT_INVALID_PARAMETER;
    DWORD rx = 0;
    // A poll does not open a port that is not yet held, so asking for the status does not shut out
    // other holders. In that case it confirms that the adapter and its node exist and reports 0
    // bytes.
    if (link->port.IsOpen()) {
        const FT_STATUS status = HeldPortWaiting(*link, &rx);
        if (status != FT_OK)
            return status;
    } else {
        std::error_code error;
        // The error_code form makes exists return false on an error, where the other form would
        // throw.
        if (!StillPresent(*link) || !fs::exists(link->adapter.node, error))
            return FT_DEVICE_NOT_FOUND;
    }
    *rxBytes = rx;
    *txBytes = 0;
    *eventWord = 0;
    return FT_OK;
}

FT_STATUS TtyDriver::FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead)
{
    // Checked before Hold, so a call with bad arguments does not open the port as a side effect.
    // When the handle is bad too, FT_INVALID_PARAMETER is what the caller gets.
    if (bytesRead == nullptr || (buffer == nullptr && count > 0))
        return FT_INVALID_PARAMETER;
    Link* link = nullptr;
    const FT_STATUS status = Hold(handle, &link);
    // When Hold fails, *bytesRead is left as it was, so the caller must look at the status first.
    if (status != FT_OK)
        return status;
    return Reported(*link, link->port.Read(buffer, count, link->readTimeout, bytesRead));
}

FT_STATUS TtyDriver::FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                              DWORD* bytesWritten)
{
    if (bytesWritten == nullptr || (buffer == nullptr && count > 0))
        return FT_INVALID_PARAMETER;
    Link* link = nullptr;
    const FT_STATUS status = Hold(handle, &link);
    if (status != FT_OK)
        return status;
    // The write time-out applies to the transfer alone; opening the port in Hold is not counted in
    // it.
    return Reported(*link, link->port.Write(buffer, count, link->writeTimeout, bytesWritten));
}

FT_STATUS TtyDriver::FT_SetBreakOn(FT_HANDLE handle)
{
    Link* link = nullptr;
    const FT_STATUS status = Hold(handle, &link);
    return status != FT_OK ? status : Reported(*link, link->port.SetBreak(true));
}

FT_STATUS TtyDriver::FT_SetBreakOff(FT_HANDLE handle)
{
    Link* link = nullptr;
    const FT_STATUS status = Hold(handle, &link);
    return status != FT_OK ? status : Reported(*link, link->port.SetBreak(false));
}

FT_STATUS TtyDriver::FT_CyclePort(FT_HANDLE handle)
{
    // Only the holder of the port may reset the adapter under it.
    Link* link = nullptr;
    const FT_STATUS status = Hold(handle, &link);
    if (status != FT_OK)
        return status;
    // The bus and device numbers are read from sysfs at this moment and not remembered from the
    // listing, so a renumbered adapter is still addressed correctly. The link and its port stay as
    // they are, so the handle still has to be closed with FT_Close.
    return ResetUsbDevice(link->adapter.usbDevice, m_roots.dev) ? FT_OK : FT_IO_ERROR;
}

}  // namespace tavrin
