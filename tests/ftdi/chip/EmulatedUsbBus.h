// Emulated adapter chips on an emulated USB bus, for libusb in this process.
//
// The bus is a umockdev testbed. Each plugged chip is a USB device in the testbed's sysfs
// (descriptors, IDs, strings, bus and device numbers, as the kernel publishes them) with a
// device node under /dev/bus/usb whose usbdevfs ioctls umockdev hands to this bus: interface
// claims, the kernel driver's detach and attach, resets, and the URBs of control and bulk
// transfers, which the chip answers. Plugging and pulling send the uevents that libusb's
// hotplug monitor follows.
//
// The process must run with umockdev's preload library (UnderUmockdev.h), and the bus must
// exist before libusb starts, which libusb does in the ftdi backend with the first listing.
// Chips are named by the serial number they were plugged with, whatever their EEPROM says
// later.
//
// Thread safety: one lock guards the whole bus. umockdev calls the ioctl handling on a thread
// of its own; a test's calls take the same lock. The action handed to WithChip runs under it
// and must not reach libusb.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "EmulatedChip.h"

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace tavrin::ftdi_chip {

class EmulatedUsbBus {
public:
    EmulatedUsbBus();
    // Pulls every chip first.
    ~EmulatedUsbBus();
    EmulatedUsbBus(const EmulatedUsbBus&) = delete;
    EmulatedUsbBus& operator=(const EmulatedUsbBus&) = delete;

    // Plugs a new chip in; false when its name is taken.
    bool Plug(const ChipSetup& setup);
    // Pulls the chip out: its device leaves the bus and every open handle on it dies.
    bool Pull(std::string_view name);
    // Plugs a pulled chip in again, as a new device with what its EEPROM says.
    bool Replug(std::string_view name);
    // Pulls every chip and forgets them.
    void Clear();
    // Pulls the chip right after the (writes + 1)-th further bulk OUT transfer to it; that
    // transfer itself still completes, so the chip goes in the middle of an exchange.
    bool PullAfterWrite(std::string_view name, unsigned writes = 0);

    // Runs action on the chip, plugged or pulled; false when there is none of that name.
    bool WithChip(std::string_view name, const std::function<void(EmulatedChip&)>& action);
    // Names of the plugged chips, in plugging order.
    std::vector<std::string> Plugged() const;
    // Whether the kernel's serial driver holds the plugged chip's interface; nothing when the
    // chip is not plugged.
    std::optional<bool> KernelDriverBound(std::string_view name) const;
    // Whether a program has claimed the plugged chip's interface.
    std::optional<bool> Claimed(std::string_view name) const;

private:
    struct Attachment;
    struct Slot;

    static int OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* data);
    void Handle(Attachment& attachment, UMockdevIoctlClient* client);
    // The ioctls, each returning the errno to answer with (0: success).
    int SubmitUrb(Attachment& attachment, UMockdevIoctlData* arg);
    int ReapUrb(Attachment& attachment, UMockdevIoctlData* arg, std::unique_lock<std::mutex>& lock);
    int DiscardUrb(Attachment& attachment, UMockdevIoctlData* arg);
    int DriverIoctl(Attachment& attachment, unsigned long request, UMockdevIoctlData* arg);
    int Reset(Attachment& attachment);

    // Puts the slot's chip on the bus as a new device.
    bool AttachLocked(Slot& slot);
    // Takes the attachment's device off the bus; its open handles answer "no device".
    void DetachLocked(Attachment& attachment);
    Slot* Find(std::string_view name);
    const Slot* Find(std::string_view name) const;

    mutable std::mutex m_mutex;
    UMockdevTestbed* m_testbed;
    std::vector<std::unique_ptr<Slot>> m_slots;              // in plugging order
    std::vector<std::unique_ptr<Attachment>> m_attachments;  // every enumeration so far
    int m_nextDeviceNumber = 2;                              // 1 is the root hub's
};

}  // namespace tavrin::ftdi_chip
