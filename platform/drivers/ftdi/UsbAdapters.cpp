/*
 * Lists the meter adapters on the USB buses through libusb, and reads and remembers their serial
 * numbers. A listing starts libusb on first use, keeps the devices whose IDs match, sorts them by
 * place and drops remembered serial numbers of devices that have left. Each listed adapter and
 * each remembered serial number holds its own device reference, so device pointers can serve as
 * keys. Counting is a listing less the ports noted for a miss, and it uses those notes up.
 */
#include "drivers/ftdi/UsbAdapters.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <utility>

#include "link/AdapterIds.h"
#include "link/ProgramDataBlock.h"

namespace tavrin::ftdi {

namespace {

using program_data::kSerialNumberSize;  // the listing's buffer, terminator included
constexpr int kMaxPortDepth = 7;               // USB allows hubs seven tiers deep

// Builds the port text, so bus 1 with ports 2 and 4 gives "1-2.4". A negative depth from libusb
// skips the loop and leaves just the bus and the dash.
std::string PortOf(libusb_device* device)
{
    std::array<uint8_t, kMaxPortDepth> ports{};
    const int depth = libusb_get_port_numbers(device, ports.data(), ports.size());
    std::string text = std::to_string(libusb_get_bus_number(device)) + "-";
    for (int i = 0; i < depth; ++i) {
        text += (i > 0 ? "." : "") + std::to_string(ports[static_cast<std::size_t>(i)]);
    }
    return text;
}

// Bus, then the port numbers hub by hub, then the address: where the adapter sits.
auto PlaceOf(libusb_device* device)
{
    // Unused levels stay 0, so a device at port 2 sorts before one at port 2.1. The address
    // decides only between equal paths.
    std::array<uint8_t, kMaxPortDepth> ports{};
    libusb_get_port_numbers(device, ports.data(), ports.size());
    return std::make_tuple(libusb_get_bus_number(device), ports, libusb_get_device_address(device));
}

}  // namespace

UsbDeviceRef::UsbDeviceRef(libusb_device* device)
    : m_device(device != nullptr ? libusb_ref_device(device) : nullptr)
{}

UsbDeviceRef::~UsbDeviceRef()
{
    if (m_device != nullptr) {
        libusb_unref_device(m_device);
    }
}

// The source is left null, so its destructor releases nothing and the count stays right.
UsbDeviceRef::UsbDeviceRef(UsbDeviceRef&& other) noexcept
    : m_device(std::exchange(other.m_device, nullptr))
{}

UsbDeviceRef& UsbDeviceRef::operator=(UsbDeviceRef&& other) noexcept
{
    // Without this check, a self-move would drop the reference and then keep using the same
    // pointer.
    if (this != &other) {
        if (m_device != nullptr) {
            libusb_unref_device(m_device);
        }
        m_device = std::exchange(other.m_device, nullptr);
    }
    return *this;
}

UsbAdapters::~UsbAdapters()
{
    m_serials.clear();  // the references go before their context
    if (m_context != nullptr) {
        libusb_exit(m_context);
    }
}

libusb_context* UsbAdapters::Context()
{
    // One attempt only: after a failure every later call returns null without trying again.
    if (!m_startTried) {
        m_startTried = true;
        if (libusb_init(&m_context) != 0) {
            m_context = nullptr;
        }
    }
    return m_context;
}

std::vector<ListedAdapter> UsbAdapters::List()
{
    std::vector<ListedAdapter> adapters;
    libusb_context* context = Context();
    if (context == nullptr) {
        return adapters;
    }
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(context, &devices);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(devices[i], &descriptor) != 0 ||
            !adapter_ids::IsAnyMeterAdapter(descriptor.idVendor, descriptor.idProduct)) {
            continue;
        }
        // Takes its own reference before the list is freed below, so the device object outlives
        // the list.
        adapters.push_back({UsbDeviceRef(devices[i]), descriptor.idVendor, descriptor.idProduct,
                            descriptor.iSerialNumber, PortOf(devices[i])});
    }
    // A negative count is an error, and libusb has then handed out no list to free.
    if (count >= 0) {
        libusb_free_device_list(devices, 1);
    }
    std::sort(adapters.begin(), adapters.end(), [](const ListedAdapter& a, const ListedAdapter& b) {
        return PlaceOf(a.device.get()) < PlaceOf(b.device.get());
    });
    // Serial numbers of devices that are gone are forgotten.
    std::erase_if(m_serials, [&](const auto& known) {
        return std::none_of(adapters.begin(), adapters.end(), [&](const ListedAdapter& adapter) {
            return adapter.device.get() == known.first;
        });
    });
    return adapters;
}

std::size_t UsbAdapters::Count()
{
    const std::vector<ListedAdapter> adapters = List();
    // A noted port with nothing listed on it takes nothing off, so the subtraction cannot go below
    // zero.
    const auto missing = std::count_if(adapters.begin(), adapters.end(), [&](const auto& adapter) {
        return m_missNextCount.count(adapter.port) != 0;
    });
    m_missNextCount.clear();
    return adapters.size() - static_cast<std::size_t>(missing);
}

std::optional<std::string> UsbAdapters::SerialNumber(const ListedAdapter& adapter)
{
    libusb_device* device = adapter.device.get();
    // The pointer is a sound key because the entry's own reference keeps that address from being
    // given to another device.
    if (const auto known = m_serials.find(device); known != m_serials.end()) {
        return known->second.serialNumber;
    }
    std::string serialNumber;
    if (adapter.serialIndex != 0) {
        // Opening the device node moves nothing on the adapter: no interface is claimed and
        // the kernel's driver keeps it. The string comes through a standard request.
        libusb_device_handle* handle = nullptr;
        // Failures return before anything is remembered, so the next call tries the device again.
        if (libusb_open(device, &handle) != 0) {
            return std::nullopt;
        }
        unsigned char text[kSerialNumberSize] = {};
        const int length =
            libusb_get_string_descriptor_ascii(handle, adapter.serialIndex, text, sizeof text);
        libusb_close(handle);
        if (length < 0) {
            return std::nullopt;
        }
        // Device text is data: it ends at the descriptor's end or at a zero character.
        const auto* chars = reinterpret_cast<const char*>(text);
        serialNumber.assign(chars,
                            strnlen(chars, std::min<std::size_t>(static_cast<std::size_t>(length),
                                                                 kSerialNumberSize - 1)));
    }
    // An empty serial number is remembered too, which spares opening the device again.
    m_serials.emplace(device, KnownSerial{UsbDeviceRef(device), serialNumber});
    return serialNumber;
}

void UsbAdapters::MissNextCount(libusb_device* device)
{
    // Kept as port text and not as a pointer, since a device that re-enumerates may come back as a
    // new object.
    m_missNextCount.insert(PortOf(device));
}

}  // namespace tavrin::ftdi
