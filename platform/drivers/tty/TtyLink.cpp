/*
 * Carries out the operations of one opened adapter, whose identity was copied from sysfs when the
 * link was made. Line operations go through OnHeldPort, which checks that identity and opens the
 * node on first use; after that the port stays held and sysfs is not consulted for them. The
 * EEPROM read and the status query bypass it, so neither opens the node. The status query compares
 * the listing's generation with the one last seen, and looks at sysfs again for a held port when
 * they differ or when the port fails.
 */
#include "drivers/tty/TtyLink.h"

#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

#include "drivers/tty/UsbReset.h"
#include "link/ProgramDataBlock.h"
#include "link/Text.h"

namespace tavrin {
namespace fs = std::filesystem;

namespace {

// Sizes of the caller's buffers that the program-data block's string pointers aim at.
using program_data::kDescriptionSize;
using program_data::kManufacturerIdSize;
using program_data::kManufacturerSize;
using program_data::kSerialNumberSize;

// Adapter text is data from a device: copied bounded by the destination, always terminated.
void CopyField(char* destination, std::size_t size, const std::string& text)
{
    // A null destination means the caller does not want this string, so the field is skipped.
    if (destination != nullptr) {
        CopyText(destination, size, text);
    }
}

// Leading decimal digits of an attribute such as bMaxPower ("90mA").
std::optional<unsigned> LeadingNumber(const std::optional<std::string>& text, int base)
{
    if (!text)
        return std::nullopt;
    unsigned value = 0;
    // Parsing stops at the first character that is no digit in the given base: "90mA" in base 10
    // gives 90, and "a0" in base 16 gives 160. Text without a leading digit, or a number too large
    // for unsigned, gives nullopt.
    const auto [end, error] =
        std::from_chars(text->data(), text->data() + text->size(), value, base);
    if (error != std::errc() || end == text->data())
        return std::nullopt;
    return value;
}

}  // namespace

TtyLink::TtyLink(TtyAdapter adapter, const TtyRoots& roots, const AdapterListing& listing)
    : m_adapter(std::move(adapter)),
      m_roots(roots),
      m_listing(listing),
      m_listingSeen(listing.Generation())
{}

// The presence check comes before the open because a node name can be reused: after a replug, the
// same name may lead to another adapter. A failed open leaves the port closed, so the next line
// operation tries again from the start.
template <typename Operation>
FT_STATUS TtyLink::OnHeldPort(Operation operation)
{
    if (!m_port.IsOpen()) {
        if (!StillPresent())
            return FT_DEVICE_NOT_FOUND;
        if (const FT_STATUS opened = m_port.Open(m_adapter.node); opened != FT_OK)
            return opened;
    }
    return operation(m_port);
}

std::string TtyLink::TakeFailureText()
{
    // Copied before it is cleared, so a failure is told once and not repeated after a later
    // operation that succeeds.
    const TtyPort::Failure failure = m_port.LastFailure();
    m_port.ForgetFailure();
    if (failure.call == nullptr)
        return {};
    return m_adapter.node.string() + ": " + failure.call + ": " +
           std::generic_category().message(failure.error);
}

// The path comparison notices an adapter that moved to another USB port, and the serial number one
// that was swapped for another at the same port. A missing serial attribute reads as "", as in
// ListTtyAdapters, so an adapter without one still matches itself.
bool TtyLink::StillPresent() const
{
    const auto usbDevice = FindUsbDevice(m_adapter.entry, m_roots.sysfs);
    if (!usbDevice || *usbDevice != m_adapter.usbDevice)
        return false;
    return ReadAttribute(*usbDevice / "serial").value_or("") == m_adapter.serialNumber;
}

bool TtyLink::HeldPortStillThere() const
{
    return StillPresent() && m_port.StillAt(m_adapter.node);
}

FT_STATUS TtyLink::HeldPortWaiting(DWORD& rxBytes)
{
    // The generation is stored only after the check has passed. If the adapter is gone, the next
    // query therefore checks again instead of trusting the port.
    if (m_listingSeen != m_listing.Generation()) {
        if (!HeldPortStillThere())
            return FT_DEVICE_NOT_FOUND;
        m_listingSeen = m_listing.Generation();
    }
    const FT_STATUS status = m_port.ReceiveCount(&rxBytes);
    // The adapter is looked for again to tell the two cases apart: gone means FT_DEVICE_NOT_FOUND,
    // while an adapter still in place keeps the port's own status and its failure text.
    if (status != FT_OK && !HeldPortStillThere()) {
        // A pulled adapter's line hangs up: nothing for the trace to explain.
        m_port.ForgetFailure();
        return FT_DEVICE_NOT_FOUND;
    }
    return status;
}

FT_STATUS TtyLink::ReadEeprom(FT_PROGRAM_DATA& data)
{
    if (!StillPresent())
        return FT_EEPROM_READ_FAILED;
    // The IDs and the serial number are those remembered from opening; the product and
    // manufacturer strings are read now, and become empty when they cannot be read.
    const fs::path& usbDevice = m_adapter.usbDevice;
    data.VendorId = m_adapter.vendorId;
    data.ProductId = m_adapter.productId;
    CopyField(data.SerialNumber, kSerialNumberSize, m_adapter.serialNumber);
    CopyField(data.Description, kDescriptionSize,
              ReadAttribute(usbDevice / "product").value_or(""));
    CopyField(data.Manufacturer, kManufacturerSize,
              ReadAttribute(usbDevice / "manufacturer").value_or(""));
    // The manufacturer ID lives only in the adapter's EEPROM, which sysfs does not show.
    CopyField(data.ManufacturerId, kManufacturerIdSize, "");
    // The configuration the kernel chose tells the bus current and the power attributes.
    if (const auto maxPower = LeadingNumber(ReadAttribute(usbDevice / "bMaxPower"), 10))
        data.MaxPower = static_cast<uint16_t>(*maxPower);
    if (const auto attributes = LeadingNumber(ReadAttribute(usbDevice / "bmAttributes"), 16)) {
        // bmAttributes is hexadecimal text: "a0" has bit 0x20 set but not 0x40, giving
        // RemoteWakeup 1 and SelfPowered 0; "c0" gives the reverse.
        data.SelfPowered = (*attributes & 0x40) != 0 ? 1 : 0;
        data.RemoteWakeup = (*attributes & 0x20) != 0 ? 1 : 0;
    }
    return FT_OK;
}

FT_STATUS TtyLink::SetBaudRate(DWORD baudRate)
{
    return OnHeldPort([&](TtyPort& port) { return port.SetBaudRate(baudRate); });
}

FT_STATUS TtyLink::SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity)
{
    return OnHeldPort(
        [&](TtyPort& port) { return port.SetDataCharacteristics(wordLength, stopBits, parity); });
}

FT_STATUS TtyLink::SetFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff)
{
    return OnHeldPort([&](TtyPort& port) { return port.SetFlowControl(flowControl, xon, xoff); });
}

FT_STATUS TtyLink::Purge(DWORD mask)
{
    return OnHeldPort([&](TtyPort& port) { return port.Purge(mask); });
}

FT_STATUS TtyLink::SetTimeouts(DWORD readTimeoutMs, DWORD writeTimeoutMs)
{
    // Only remembered: the line is not touched until a read or write.
    m_readTimeout = std::chrono::milliseconds(readTimeoutMs);
    m_writeTimeout = std::chrono::milliseconds(writeTimeoutMs);
    return FT_OK;
}

FT_STATUS TtyLink::GetStatus(DWORD& rxBytes, DWORD& txBytes, DWORD& eventWord)
{
    // Counted into a local, so the caller's three outputs are written only when the query
    // succeeds.
    DWORD rx = 0;
    if (m_port.IsOpen()) {
        const FT_STATUS status = HeldPortWaiting(rx);
        if (status != FT_OK)
            return status;
    } else {
        std::error_code error;
        // The overload with an error code turns a failed lookup into false instead of an
        // exception.
        if (!StillPresent() || !fs::exists(m_adapter.node, error))
            return FT_DEVICE_NOT_FOUND;
    }
    rxBytes = rx;
    txBytes = 0;
    eventWord = 0;
    return FT_OK;
}

FT_STATUS TtyLink::Read(void* buffer, DWORD count, DWORD& bytesRead)
{
    // The time-out is taken from the member at each call, so a change applies from the next read
    // on. When the port cannot be held, the operation does not run and bytesRead keeps the
    // caller's value; Write treats bytesWritten the same way.
    return OnHeldPort(
        [&](TtyPort& port) { return port.Read(buffer, count, m_readTimeout, &bytesRead); });
}

FT_STATUS TtyLink::Write(const void* buffer, DWORD count, DWORD& bytesWritten)
{
    return OnHeldPort(
        [&](TtyPort& port) { return port.Write(buffer, count, m_writeTimeout, &bytesWritten); });
}

FT_STATUS TtyLink::SetBreak(bool on)
{
    return OnHeldPort([&](TtyPort& port) { return port.SetBreak(on); });
}

FT_STATUS TtyLink::CyclePort()
{
    // Only the holder of the port may reset the adapter under it.
    return OnHeldPort([&](TtyPort&) {
        return ResetUsbDevice(m_adapter.usbDevice, m_roots.dev) ? FT_OK : FT_IO_ERROR;
    });
}

}  // namespace tavrin
