#include "drivers/ftdi/FtdiPort.h"

#include <algorithm>
#include <array>

#include "drivers/ftdi/EepromChecksum.h"
#include "drivers/ftdi/ProgramData.h"

namespace tavrin::ftdi {

namespace {

using Clock = std::chrono::steady_clock;

// A request that the chip answers at once, for a port whose presence is in question.
constexpr unsigned kControlTimeoutMs = 500;
constexpr int kInterfaceNumber = 0;  // the single-channel chips have one interface
// Request type of the chip's vendor requests that answer with data: vendor, to the device, in.
constexpr uint8_t kVendorRequestIn = 0xC0;

// libftdi tells the chip family from the device's release number when it opens a device
// itself; the port opens the device on its own terms and tells libftdi the same way.
ftdi_chip_type ChipTypeOf(const libusb_device_descriptor& descriptor)
{
    switch (descriptor.bcdDevice) {
        case 0x0200:
            return descriptor.iSerialNumber == 0 ? TYPE_BM : TYPE_AM;
        case 0x0500:
            return TYPE_2232C;
        case 0x0600:
            return TYPE_R;
        case 0x0700:
            return TYPE_2232H;
        case 0x0800:
            return TYPE_4232H;
        case 0x0900:
            return TYPE_232H;
        case 0x1000:
            return TYPE_230X;
        default:
            return TYPE_BM;
    }
}

unsigned PacketSizeOf(libusb_device* device, unsigned char endpoint)
{
    const int size = libusb_get_max_packet_size(device, endpoint);
    return size > 0 ? static_cast<unsigned>(size) : 64;
}

// libusb treats a time-out of 0 as "wait for ever"; the driver's 0 means "do not wait".
unsigned TransferTimeout(std::chrono::milliseconds timeout)
{
    return static_cast<unsigned>(std::max<long long>(timeout.count(), 1));
}

FT_STATUS StatusOf(int libusbResult)
{
    switch (libusbResult) {
        case LIBUSB_SUCCESS:
            return FT_OK;
        case LIBUSB_ERROR_NO_DEVICE:
        case LIBUSB_ERROR_NOT_FOUND:
            return FT_DEVICE_NOT_FOUND;
        case LIBUSB_ERROR_ACCESS:
        case LIBUSB_ERROR_BUSY:
            return FT_DEVICE_NOT_OPENED;
        default:
            return FT_IO_ERROR;
    }
}

// libftdi's decoder trusts the image: it reports a bad checksum on stderr, and reads each
// string where the image says it is, however far that reaches. The library prints nothing and
// must survive a blank or broken EEPROM, so the image is checked before it is decoded.
bool IsSoundImage(ftdi_context* ftdi)
{
    int size = 0;
    std::array<unsigned char, 256> image{};
    if (ftdi_get_eeprom_value(ftdi, CHIP_SIZE, &size) != 0 || size <= 0 ||
        static_cast<std::size_t>(size) > image.size() ||
        ftdi_get_eeprom_buf(ftdi, image.data(), static_cast<int>(image.size())) != 0) {
        return false;
    }
    const auto bytes = static_cast<std::size_t>(size);
    // The FT-X families keep a user area outside the checksum; libftdi checks theirs itself.
    if (ftdi->type != TYPE_230X &&
        EepromChecksum(image.data(), bytes) != (image[bytes - 2] | image[bytes - 1] << 8)) {
        return false;
    }
    // Each string: offset and length of its descriptor, which must lie within the image.
    for (const std::size_t field : {0x0E, 0x10, 0x12}) {
        const std::size_t offset = image[field] & (bytes - 1);
        const std::size_t length = image[field + 1];
        if (length < 2 || offset + length > bytes) {
            return false;
        }
    }
    return true;
}

}  // namespace

FT_STATUS FtdiPort::Open(UsbAdapters& adapters, std::set<libusb_device*>& openDevices,
                         libusb_device* device, std::unique_ptr<DriverPort>& port)
{
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != 0) {
        return FT_DEVICE_NOT_FOUND;
    }
    libusb_device_handle* handle = nullptr;
    const int opened = libusb_open(device, &handle);
    if (opened != 0) {
        return StatusOf(opened);
    }
    ftdi_context* ftdi = ftdi_new();
    if (ftdi == nullptr || ftdi_set_interface(ftdi, INTERFACE_A) != 0) {
        ftdi_free(ftdi);
        libusb_close(handle);
        return FT_INSUFFICIENT_RESOURCES;
    }
    ftdi_set_usbdev(ftdi, handle);
    ftdi->type = ChipTypeOf(descriptor);
    ftdi->max_packet_size = PacketSizeOf(device, static_cast<unsigned char>(ftdi->out_ep));
    port.reset(new FtdiPort(adapters, openDevices, device, handle, ftdi));
    return FT_OK;
}

FtdiPort::FtdiPort(UsbAdapters& adapters, std::set<libusb_device*>& openDevices,
                   libusb_device* device, libusb_device_handle* handle, ftdi_context* ftdi)
    : m_adapters(adapters),
      m_openDevices(openDevices),
      m_device(libusb_ref_device(device)),
      m_handle(handle),
      m_ftdi(ftdi)
{
    m_openDevices.insert(m_device);
}

FtdiPort::~FtdiPort()
{
    m_openDevices.erase(m_device);
    LetGo();
    ftdi_set_usbdev(m_ftdi, nullptr);  // the handle is the port's to close, not libftdi's
    ftdi_free(m_ftdi);
    libusb_close(m_handle);
    libusb_unref_device(m_device);
}

FT_STATUS FtdiPort::Failed(int libusbResult)
{
    if (libusbResult == LIBUSB_ERROR_NO_DEVICE) {
        m_gone = true;
    }
    return StatusOf(libusbResult);
}

bool FtdiPort::StillThere()
{
    if (Gone()) {
        return false;
    }
    // libftdi folds every failure into one code; whether the adapter has gone must be told
    // apart, so this request goes to libusb directly.
    std::array<unsigned char, 2> status{};
    const int result = libusb_control_transfer(
        m_handle, kVendorRequestIn, SIO_POLL_MODEM_STATUS_REQUEST, 0,
        static_cast<uint16_t>(m_ftdi->index), status.data(), status.size(), kControlTimeoutMs);
    if (result < 0) {
        Failed(result);
    }
    return !Gone();
}

FT_STATUS FtdiPort::Hold()
{
    if (Gone()) {
        return FT_DEVICE_NOT_FOUND;
    }
    if (m_held) {
        return FT_OK;
    }
    const int active = libusb_kernel_driver_active(m_handle, kInterfaceNumber);
    if (active < 0) {
        return Failed(active);
    }
    if (active == 1) {
        const int detached = libusb_detach_kernel_driver(m_handle, kInterfaceNumber);
        if (detached != 0 && detached != LIBUSB_ERROR_NOT_FOUND) {
            return Failed(detached);
        }
        m_kernelDriverDetached = detached == 0;
    }
    // Another program that holds the adapter keeps it: the claim fails, and so does this.
    const int claimed = libusb_claim_interface(m_handle, kInterfaceNumber);
    if (claimed != 0) {
        LetGo();
        return Failed(claimed);
    }
    m_held = true;
    m_receive = std::make_unique<ReceiveQueue>(m_adapters.Context(), m_handle,
                                               static_cast<unsigned char>(m_ftdi->out_ep),
                                               m_ftdi->max_packet_size);
    if (!m_receive->Start()) {
        const bool gone = !StillThere();
        LetGo();
        return gone ? FT_DEVICE_NOT_FOUND : FT_IO_ERROR;
    }
    return FT_OK;
}

void FtdiPort::LetGo()
{
    m_receive.reset();
    if (m_held) {
        libusb_release_interface(m_handle, kInterfaceNumber);
        m_held = false;
    }
    if (m_kernelDriverDetached) {
        libusb_attach_kernel_driver(m_handle, kInterfaceNumber);
        m_kernelDriverDetached = false;
    }
}

FT_STATUS FtdiPort::SetBaudRate(DWORD baudRate)
{
    if (const FT_STATUS held = Hold(); held != FT_OK) {
        return held;
    }
    const int result = ftdi_set_baudrate(m_ftdi, static_cast<int>(baudRate));
    if (result == -1) {
        return FT_INVALID_BAUD_RATE;  // the chip's divisors come no nearer than 5 %
    }
    if (result != 0) {
        return StillThere() ? FT_IO_ERROR : FT_DEVICE_NOT_FOUND;
    }
    m_line.baudRate = baudRate;
    return FT_OK;
}

FT_STATUS FtdiPort::SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity)
{
    if (const FT_STATUS held = Hold(); held != FT_OK) {
        return held;
    }
    Line line = m_line;
    line.bits = wordLength == FT_BITS_8 ? BITS_8 : BITS_7;
    line.stopBits = stopBits == FT_STOP_BITS_1 ? STOP_BIT_1 : STOP_BIT_2;
    // The driver numbers parities as libftdi does: none, odd, even, mark, space.
    line.parity = static_cast<ftdi_parity_type>(parity);
    if (ftdi_set_line_property2(m_ftdi, line.bits, line.stopBits, line.parity,
                                line.breakOn ? BREAK_ON : BREAK_OFF) != 0) {
        return StillThere() ? FT_IO_ERROR : FT_DEVICE_NOT_FOUND;
    }
    m_line = line;
    return FT_OK;
}

FT_STATUS FtdiPort::ApplyFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff)
{
    // The driver's flow-control values are the chip's own handshake codes.
    const int result = flowControl == FT_FLOW_XON_XOFF ? ftdi_setflowctrl_xonxoff(m_ftdi, xon, xoff)
                                                       : ftdi_setflowctrl(m_ftdi, flowControl);
    if (result != 0) {
        return StillThere() ? FT_IO_ERROR : FT_DEVICE_NOT_FOUND;
    }
    return FT_OK;
}

FT_STATUS FtdiPort::SetFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff)
{
    if (flowControl != FT_FLOW_NONE && flowControl != FT_FLOW_RTS_CTS &&
        flowControl != FT_FLOW_DTR_DSR && flowControl != FT_FLOW_XON_XOFF) {
        return FT_INVALID_PARAMETER;
    }
    if (const FT_STATUS held = Hold(); held != FT_OK) {
        return held;
    }
    const FT_STATUS status = ApplyFlowControl(flowControl, xon, xoff);
    if (status == FT_OK) {
        m_line.flowControl = flowControl;
        m_line.xon = xon;
        m_line.xoff = xoff;
    }
    return status;
}

FT_STATUS FtdiPort::ApplyChars()
{
    return ftdi_set_event_char(m_ftdi, m_line.eventChar, m_line.eventCharEnabled ? 1 : 0) == 0 &&
                   ftdi_set_error_char(m_ftdi, m_line.errorChar, m_line.errorCharEnabled ? 1 : 0) ==
                       0
               ? FT_OK
               : FT_IO_ERROR;
}

FT_STATUS FtdiPort::SetChars(uint8_t eventChar, bool eventCharEnabled, uint8_t errorChar,
                             bool errorCharEnabled)
{
    if (const FT_STATUS held = Hold(); held != FT_OK) {
        return held;
    }
    const Line before = m_line;
    m_line.eventChar = eventChar;
    m_line.eventCharEnabled = eventCharEnabled;
    m_line.errorChar = errorChar;
    m_line.errorCharEnabled = errorCharEnabled;
    if (ApplyChars() != FT_OK) {
        m_line = before;
        return StillThere() ? FT_IO_ERROR : FT_DEVICE_NOT_FOUND;
    }
    return FT_OK;
}

FT_STATUS FtdiPort::SetLatencyTimer(uint8_t timerMs)
{
    if (const FT_STATUS held = Hold(); held != FT_OK) {
        return held;
    }
    if (ftdi_set_latency_timer(m_ftdi, timerMs) != 0) {
        return StillThere() ? FT_IO_ERROR : FT_DEVICE_NOT_FOUND;
    }
    m_line.latencyTimerMs = timerMs;
    return FT_OK;
}

FT_STATUS FtdiPort::ApplyLine()
{
    if ((m_line.latencyTimerMs && ftdi_set_latency_timer(m_ftdi, *m_line.latencyTimerMs) != 0) ||
        ApplyChars() != FT_OK ||
        (m_line.baudRate && ftdi_set_baudrate(m_ftdi, static_cast<int>(*m_line.baudRate)) != 0) ||
        ftdi_set_line_property2(m_ftdi, m_line.bits, m_line.stopBits, m_line.parity,
                                m_line.breakOn ? BREAK_ON : BREAK_OFF) != 0) {
        return FT_IO_ERROR;
    }
    return m_line.flowControl ? ApplyFlowControl(*m_line.flowControl, m_line.xon, m_line.xoff)
                              : FT_OK;
}

FT_STATUS FtdiPort::Purge(DWORD mask)
{
    if (const FT_STATUS held = Hold(); held != FT_OK) {
        return held;
    }
    if ((mask & FT_PURGE_RX) != 0) {
        if (ftdi_tciflush(m_ftdi) != 0) {
            return StillThere() ? FT_IO_ERROR : FT_DEVICE_NOT_FOUND;
        }
        // What the chip had sent before it emptied its own queue goes too.
        m_receive->Pump(std::chrono::milliseconds(0));
        m_receive->Clear();
    }
    if ((mask & FT_PURGE_TX) != 0 && ftdi_tcoflush(m_ftdi) != 0) {
        return StillThere() ? FT_IO_ERROR : FT_DEVICE_NOT_FOUND;
    }
    return FT_OK;
}

FT_STATUS FtdiPort::SetTimeouts(DWORD readTimeoutMs, DWORD writeTimeoutMs)
{
    m_readTimeout = std::chrono::milliseconds(readTimeoutMs);
    m_writeTimeout = std::chrono::milliseconds(writeTimeoutMs);
    return FT_OK;
}

FT_STATUS FtdiPort::GetStatus(DWORD& rxBytes, DWORD& txBytes, DWORD& eventWord)
{
    if (m_held) {
        // While received bytes wait, their count is the answer; the bus is asked when none do.
        if (m_receive->Size() == 0) {
            m_receive->Pump(std::chrono::milliseconds(0));
        }
    } else {
        StillThere();  // a port not yet held has no receive queue to tell it
    }
    const bool gone = Gone();
    rxBytes = gone || !m_receive ? 0 : static_cast<DWORD>(m_receive->Size());
    txBytes = 0;
    eventWord = gone ? FT_EVENT_REMOVED : 0;
    return FT_OK;
}

FT_STATUS FtdiPort::Read(void* buffer, DWORD count, DWORD& bytesRead)
{
    if (const FT_STATUS held = Hold(); held != FT_OK) {
        return held;
    }
    const auto deadline = Clock::now() + m_readTimeout;
    // Bytes already received are handed out without asking the bus again.
    if (m_receive->Size() < count) {
        m_receive->Pump(std::chrono::milliseconds(0));
    }
    while (m_receive->Size() < count && !Gone()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        m_receive->Pump(left);
    }
    bytesRead = static_cast<DWORD>(m_receive->Take(static_cast<unsigned char*>(buffer), count));
    // Bytes that came before the adapter went are still handed out.
    return bytesRead == 0 && Gone() ? FT_IO_ERROR : FT_OK;
}

FT_STATUS FtdiPort::Write(const void* buffer, DWORD count, DWORD& bytesWritten)
{
    if (const FT_STATUS held = Hold(); held != FT_OK) {
        return held;
    }
    int sent = 0;
    // libusb takes the buffer as writable for both directions; it only reads an OUT buffer.
    auto* bytes = const_cast<unsigned char*>(static_cast<const unsigned char*>(buffer));
    const int result =
        libusb_bulk_transfer(m_handle, static_cast<unsigned char>(m_ftdi->in_ep), bytes,
                             static_cast<int>(count), &sent, TransferTimeout(m_writeTimeout));
    bytesWritten = static_cast<DWORD>(std::max(sent, 0));
    // A time-out is no failure: the count written tells how far the write got.
    return result == 0 || result == LIBUSB_ERROR_TIMEOUT ? FT_OK : Failed(result);
}

FT_STATUS FtdiPort::SetBreak(bool on)
{
    if (const FT_STATUS held = Hold(); held != FT_OK) {
        return held;
    }
    if (ftdi_set_line_property2(m_ftdi, m_line.bits, m_line.stopBits, m_line.parity,
                                on ? BREAK_ON : BREAK_OFF) != 0) {
        return StillThere() ? FT_IO_ERROR : FT_DEVICE_NOT_FOUND;
    }
    m_line.breakOn = on;
    return FT_OK;
}

FT_STATUS FtdiPort::CyclePort()
{
    // Only the holder of the port may reset the adapter under it.
    if (const FT_STATUS held = Hold(); held != FT_OK) {
        return held;
    }
    const int result = libusb_reset_device(m_handle);
    m_gone = true;
    LetGo();
    // "Not found" is the reset's own success when the adapter re-enumerated.
    if (result != 0 && result != LIBUSB_ERROR_NOT_FOUND) {
        return StatusOf(result);
    }
    m_adapters.MissNextCount(m_device);
    return FT_OK;
}

bool FtdiPort::ReadDecodedImage()
{
    return ftdi_read_eeprom(m_ftdi) == 0 && IsSoundImage(m_ftdi) &&
           ftdi_eeprom_decode(m_ftdi, 0) == 0;
}

FT_STATUS FtdiPort::ReadEeprom(FT_PROGRAM_DATA& data)
{
    if (!IsUsable(&data)) {
        return FT_INVALID_PARAMETER;
    }
    if (Gone()) {
        return FT_DEVICE_NOT_FOUND;
    }
    if (!ReadDecodedImage()) {
        return StillThere() ? FT_EEPROM_READ_FAILED : FT_DEVICE_NOT_FOUND;
    }
    return FillFromEeprom(m_ftdi, &data);
}

FT_STATUS FtdiPort::ProgramEeprom(const FT_PROGRAM_DATA& data)
{
    if (!IsUsable(&data) || !HasTerminatedStrings(data)) {
        return FT_INVALID_PARAMETER;
    }
    if (Gone()) {
        return FT_DEVICE_NOT_FOUND;
    }
    // A blank or broken EEPROM (a new adapter on the service bench) starts from the chip's
    // defaults; the caller's block then sets every field it describes.
    if (!ReadDecodedImage() && ftdi_eeprom_initdefaults(m_ftdi, nullptr, nullptr, nullptr) != 0) {
        return FT_EEPROM_WRITE_FAILED;
    }
    if (const FT_STATUS applied = ApplyToEeprom(m_ftdi, data); applied != FT_OK) {
        return applied;
    }
    if (ftdi_eeprom_build(m_ftdi) < 0) {
        return FT_INVALID_PARAMETER;  // the strings do not fit the EEPROM
    }
    // The write changes the chip's latency timer: one nobody set here goes back to what the
    // chip had.
    unsigned char timerBefore = 0;
    if (m_held && !m_line.latencyTimerMs && ftdi_get_latency_timer(m_ftdi, &timerBefore) == 0) {
        m_line.latencyTimerMs = timerBefore;
    }
    const bool written = ftdi_write_eeprom(m_ftdi) == 0;
    // Writing starts with a reset of the chip's port and a change of its latency timer, also
    // when the chip then refuses the words: a held port gets its line back. A failure here
    // shows on the next transfer.
    if (m_held) {
        ApplyLine();
    }
    if (!written) {
        return StillThere() ? FT_EEPROM_WRITE_FAILED : FT_DEVICE_NOT_FOUND;
    }
    return FT_OK;
}

}  // namespace tavrin::ftdi
