/*
 * Puts emulated chips on a mock USB bus, so that a libusb host finds them in sysfs and talks to
 * them through usbfs ioctls. Each chip lives in a Slot, and each time it enumerates, AttachLocked
 * creates an Attachment with its own device node. Ioctls on that node come in through OnIoctl and
 * Handle: SubmitUrb runs control and bulk OUT transfers at once and queues bulk IN ones, and
 * ReapUrb completes those when the chip has an answer and hands finished transfers back. One mutex
 * guards slots, attachments and chips; methods ending in Locked, and Find, expect it to be held. A
 * detached Attachment is kept until the bus is destroyed, because a host with the node still open
 * may go on reaping.
 */
#include "EmulatedUsbBus.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace tavrin::ftdi_chip {

namespace {

constexpr int kBus = 1;
// The two bulk addresses must match the endpoint descriptors the chip reports.
constexpr unsigned char kEndpointIn = 0x81;
constexpr unsigned char kEndpointOut = 0x02;
// A control transfer's buffer starts with these setup bytes, and its data follows them.
constexpr std::size_t kSetupBytes = 8;
constexpr const char* kKernelDriver = "ftdi_sio";
// libusb waits for its device nodes with poll(), and the emulated node is always ready, so a
// host waiting for the chip spins on empty reaps. Once it has reaped nothing this many times
// in a row, each less than kSpinGap after the last, a reap waits up to kReapPatience for the
// IN transfer's latency timer before it answers. A host that only looks now and then gets its
// empty answers at once.
constexpr unsigned kSpinLimit = 4;
constexpr auto kSpinGap = std::chrono::microseconds(200);
constexpr auto kReapPatience = std::chrono::milliseconds(2);

// An owned reference to umockdev's view of client memory.
struct DataUnref {
    void operator()(UMockdevIoctlData* data) const { umockdev_ioctl_data_unref(data); }
};
using DataRef = std::unique_ptr<UMockdevIoctlData, DataUnref>;

// Follows the pointer stored at offset in parent and returns a local copy of the length bytes it
// points to, or null on failure. The pointer inside parent then refers to that copy, and umockdev
// writes changes back to the client when an ioctl completes.
DataRef Resolve(UMockdevIoctlData* parent, std::size_t offset, std::size_t length)
{
    GError* error = nullptr;
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(parent, offset, length, &error);
    g_clear_error(&error);
    return DataRef(data);
}

// A view, not a copy: writing status or length through it changes what the client will see.
usbdevfs_urb& UrbOf(UMockdevIoctlData* data)
{
    return *reinterpret_cast<usbdevfs_urb*>(data->data);
}

std::string Hex(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        char pair[3];
        // Without the cast a char above 0x7F would be sign-extended and print as ffffffXX, of
        // which the buffer keeps only the first two digits.
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
        text += pair;
    }
    return text;
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    return Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A sysfs text attribute, hex-encoded so that no device text can break the record's format.
std::string TextAttribute(const char* name, const std::string& value)
{
    // The newline is part of the value, as sysfs text attributes end with one: "AB" is written as
    // 41420a.
    return std::string("H: ") + name + "=" + Hex(value + "\n") + "\n";
}

// The format must take exactly one int; Number(7, "%03d") gives 007. Text beyond 15 characters
// would be cut off.
std::string Number(int value, const char* format)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// One enumeration of one chip: the device the host sees until it leaves the bus.
struct EmulatedUsbBus::Attachment {
    // An IN transfer waiting for the chip. Its latency timer counts from the moment it was
    // submitted.
    struct PendingIn {
        UMockdevIoctlData* urb;  // owned reference
        Clock::time_point since;
    };

    EmulatedUsbBus* bus = nullptr;
    Slot* slot = nullptr;
    int deviceNumber = 0;
    std::string syspath;  // /sys/devices/...
    std::string devnode;  // /dev/bus/usb/BBB/DDD
    UMockdevIoctlBase* handler = nullptr;
    // Goes false when the device leaves the bus, while the object itself stays for late ioctls.
    bool present = true;
    // Exclusive with claimed: an interface can be claimed only once the kernel driver is off, and
    // the driver cannot come back while it is claimed.
    bool kernelDriverBound = false;
    bool claimed = false;
    unsigned emptyReaps = 0;  // reaps in a row that found nothing, close together
    Clock::time_point lastEmptyReap;
    std::deque<PendingIn> pendingIn;          // IN transfers the chip has not answered yet
    std::deque<UMockdevIoctlData*> reapable;  // finished transfers, owned references

    // Drops the references the two queues still own. A transfer sits in one queue at a time, so
    // none is released twice.
    ~Attachment()
    {
        for (const PendingIn& pending : pendingIn) {
            umockdev_ioctl_data_unref(pending.urb);
        }
        for (UMockdevIoctlData* urb : reapable) {
            umockdev_ioctl_data_unref(urb);
        }
        if (handler != nullptr) {
            g_object_unref(handler);
        }
    }
};

// A chip and its place on the bus. It outlives a pull, so EEPROM contents and counters are still
// there when the chip is plugged in again.
struct EmulatedUsbBus::Slot {
    std::string name;
    EmulatedChip chip;
    bool kernelDriverBinds;
    int port;                       // its port on the root hub, 1 upwards
    Attachment* current = nullptr;  // null while pulled
    // Bulk writes still to pass before the one that pulls the chip; empty when no pull is planned.
    std::optional<unsigned> writesBeforePull;
};

EmulatedUsbBus::EmulatedUsbBus() : m_testbed(umockdev_testbed_new())
{
    if (m_testbed == nullptr) {
        throw std::runtime_error("umockdev cannot build a testbed");
    }
}

// Clear locks the mutex itself, so the lock here must come after it. The attachments release their
// ioctl handlers before the testbed goes.
EmulatedUsbBus::~EmulatedUsbBus()
{
    Clear();
    std::lock_guard lock(m_mutex);
    m_attachments.clear();
    g_object_unref(m_testbed);
}

// Slots are named by the serial number given at Plug, and pulled chips are found too.
EmulatedUsbBus::Slot* EmulatedUsbBus::Find(std::string_view name)
{
    const auto it = std::find_if(m_slots.begin(), m_slots.end(),
                                 [name](const auto& slot) { return slot->name == name; });
    return it == m_slots.end() ? nullptr : it->get();
}

const EmulatedUsbBus::Slot* EmulatedUsbBus::Find(std::string_view name) const
{
    return const_cast<EmulatedUsbBus*>(this)->Find(name);
}

bool EmulatedUsbBus::Plug(const ChipSetup& setup)
{
    std::lock_guard lock(m_mutex);
    // The name is the key for all later calls, so it must be unique. A pulled chip still holds its
    // name and comes back through Replug.
    if (Find(setup.adapter.serialNumber) != nullptr) {
        return false;
    }
    // Ports are numbered from 1 in order of plugging. Slots are removed only all together, in
    // Clear, so the count plus one is a free port.
    m_slots.push_back(std::unique_ptr<Slot>(
        new Slot{setup.adapter.serialNumber, EmulatedChip(setup), setup.kernelDriverBinds,
                 static_cast<int>(m_slots.size()) + 1, nullptr, std::nullopt}));
    Slot& slot = *m_slots.back();
    slot.chip.PowerUp();
    return AttachLocked(slot);
}

// Fails for an unknown chip and for one already pulled.
bool EmulatedUsbBus::Pull(std::string_view name)
{
    std::lock_guard lock(m_mutex);
    Slot* slot = Find(name);
    if (slot == nullptr || slot->current == nullptr) {
        return false;
    }
    DetachLocked(*slot->current);
    return true;
}

bool EmulatedUsbBus::Replug(std::string_view name)
{
    std::lock_guard lock(m_mutex);
    Slot* slot = Find(name);
    if (slot == nullptr || slot->current != nullptr) {
        return false;
    }
    // Powering up comes first, because it decodes the EEPROM and AttachLocked announces the
    // identity found there.
    slot->chip.PowerUp();
    return AttachLocked(*slot);
}

// Devices must be detached before their slots are destroyed, since DetachLocked writes through the
// attachment's slot pointer.
void EmulatedUsbBus::Clear()
{
    std::lock_guard lock(m_mutex);
    for (const auto& slot : m_slots) {
        if (slot->current != nullptr) {
            DetachLocked(*slot->current);
        }
    }
    m_slots.clear();
}

// The given number of bulk writes pass, and the next one completes and takes the chip away. With 0
// the first write does it, with 2 the third. It can also be set while the chip is pulled.
bool EmulatedUsbBus::PullAfterWrite(std::string_view name, unsigned writes)
{
    std::lock_guard lock(m_mutex);
    Slot* slot = Find(name);
    if (slot == nullptr) {
        return false;
    }
    slot->writesBeforePull = writes;
    return true;
}

// The action runs with the bus locked, so ioctls cannot interfere. It must not call the bus's own
// locking methods, as the mutex is not recursive and the call would deadlock.
bool EmulatedUsbBus::WithChip(std::string_view name,
                              const std::function<void(EmulatedChip&)>& action)
{
    std::lock_guard lock(m_mutex);
    Slot* slot = Find(name);
    if (slot == nullptr) {
        return false;
    }
    action(slot->chip);
    return true;
}

std::vector<std::string> EmulatedUsbBus::Plugged() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& slot : m_slots) {
        if (slot->current != nullptr) {
            names.push_back(slot->name);
        }
    }
    return names;
}

// No value means the chip is unknown or pulled, as opposed to false for a plugged chip without the
// driver.
std::optional<bool> EmulatedUsbBus::KernelDriverBound(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    const Slot* slot = Find(name);
    if (slot == nullptr || slot->current == nullptr) {
        return std::nullopt;
    }
    return slot->current->kernelDriverBound;
}

std::optional<bool> EmulatedUsbBus::Claimed(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    const Slot* slot = Find(name);
    if (slot == nullptr || slot->current == nullptr) {
        return std::nullopt;
    }
    return slot->current->claimed;
}

// Creates the device node and then the sysfs entry for the chip's present identity. On failure the
// unfinished attachment is destroyed and slot.current is left unset.
bool EmulatedUsbBus::AttachLocked(Slot& slot)
{
    auto attachment = std::make_unique<Attachment>();
    attachment->bus = this;
    attachment->slot = &slot;
    // Counts up on each attempt, so a chip that comes back gets a new node and an old handle
    // cannot reach it by mistake.
    attachment->deviceNumber = m_nextDeviceNumber++;
    attachment->kernelDriverBound = slot.kernelDriverBinds;
    // The port is fixed for the slot, so the sysfs path stays the same over a replug while the
    // device number changes.
    const std::string name = "1-" + std::to_string(slot.port);
    const std::string node =
        "bus/usb/" + Number(kBus, "%03d") + "/" + Number(attachment->deviceNumber, "%03d");
    attachment->syspath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + name;
    attachment->devnode = "/dev/" + node;

    // The node answers ioctls before the device is announced, so libusb can open it at once.
    attachment->handler = umockdev_ioctl_base_new();
    // The handler keeps a raw pointer to the attachment, so the object must not move. It is held
    // by unique_ptr, which lets m_attachments grow without moving it.
    g_signal_connect(attachment->handler, "handle-ioctl", G_CALLBACK(&OnIoctl), attachment.get());
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(m_testbed, attachment->devnode.c_str(), attachment->handler,
                                       &error)) {
        g_clear_error(&error);
        return false;
    }

    const EepromContents& id = slot.chip.Enumerated();
    char product[32];
    // Hex without leading zeros, as the kernel writes it: vendor 0x0403 and product 0x6001 give
    // 403/6001/600. The 600 is the device version and must match the one in the chip's
    // descriptors.
    std::snprintf(product, sizeof product, "%x/%x/600", id.vendorId, id.productId);
    // The record wants the path without its leading /sys, which is 4 characters.
    std::string record = "P: " + attachment->syspath.substr(4) + "\n";
    record += "N: " + node + "\n";
    record += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n";
    record += std::string("E: PRODUCT=") + product + "\n";
    record += "E: BUSNUM=" + Number(kBus, "%03d") + "\n";
    record += "E: DEVNUM=" + Number(attachment->deviceNumber, "%03d") + "\n";
    record += "E: DEVNAME=" + attachment->devnode + "\n";
    // The escaped \n belongs to the attribute's value; the real newline ends the line of the
    // record.
    record += "A: busnum=" + std::to_string(kBus) + "\\n\n";
    record += "A: devnum=" + std::to_string(attachment->deviceNumber) + "\\n\n";
    record += "A: idVendor=" + Number(id.vendorId, "%04x") + "\\n\n";
    record += "A: idProduct=" + Number(id.productId, "%04x") + "\\n\n";
    record += "A: bcdDevice=0600\\n\nA: bConfigurationValue=1\\n\nA: bNumInterfaces= 1\\n\n";
    record += "A: bMaxPower=" + std::to_string(id.maxPowerMa) + "mA\\n\nA: speed=12\\n\n";
    record += TextAttribute("manufacturer", id.manufacturer);
    record += TextAttribute("product", id.description);
    // The attribute is left out when the serial number is off, in step with index 0 in the device
    // descriptor.
    if (id.useSerialNumber) {
        record += TextAttribute("serial", id.serialNumber);
    }
    // Same bytes as the chip returns for descriptor requests, so both ways of reading them agree.
    record += "H: descriptors=" + Hex(slot.chip.Descriptors()) + "\n";
    if (!umockdev_testbed_add_from_string(m_testbed, record.c_str(), &error)) {
        g_clear_error(&error);
        return false;
    }
    // Set only after the testbed took the device, so a failed attach leaves the slot looking
    // pulled. The mutex is held, so an ioctl that arrives meanwhile waits in Handle.
    slot.current = attachment.get();
    m_attachments.push_back(std::move(attachment));
    return true;
}

// Takes the device off the bus but keeps the Attachment, so the host can still collect its
// transfers. Slot and chip stay for a later Replug.
void EmulatedUsbBus::DetachLocked(Attachment& attachment)
{
    attachment.present = false;
    attachment.claimed = false;
    attachment.slot->current = nullptr;
    // The kernel ends a departed device's transfers with "no such device".
    for (const Attachment::PendingIn& pending : attachment.pendingIn) {
        UrbOf(pending.urb).status = -ENODEV;
        UrbOf(pending.urb).actual_length = 0;
        attachment.reapable.push_back(pending.urb);
    }
    // The references have moved to reapable, so the queue is emptied without releasing them.
    attachment.pendingIn.clear();
    // The remove event goes out while the sysfs entry still exists; the entry is deleted after it.
    umockdev_testbed_uevent(m_testbed, attachment.syspath.c_str(), "remove");
    umockdev_testbed_remove_device(m_testbed, attachment.syspath.c_str());
}

// Signal callback of umockdev; data is the attachment given when the handler was connected. TRUE
// reports the ioctl as handled.
int EmulatedUsbBus::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* data)
{
    auto* attachment = static_cast<Attachment*>(data);
    attachment->bus->Handle(*attachment, client);
    return TRUE;
}

// Runs one ioctl with the bus locked; ReapUrb may let go of the lock while it waits. The handlers
// return 0 or a positive errno value.
void EmulatedUsbBus::Handle(Attachment& attachment, UMockdevIoctlClient* client)
{
    std::unique_lock lock(m_mutex);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    int error = 0;
    // Tested before the device's presence, because a host may still collect finished transfers
    // after the device has left. Other requests then fail with ENODEV.
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        error = ReapUrb(attachment, arg, lock);
    } else if (!attachment.present) {
        error = ENODEV;
    } else if (request == USBDEVFS_SUBMITURB) {
        error = SubmitUrb(attachment, arg);
    } else if (request == USBDEVFS_DISCARDURB) {
        error = DiscardUrb(attachment, arg);
    } else if (request == USBDEVFS_RESET) {
        error = Reset(attachment);
    } else {
        error = DriverIoctl(attachment, request, arg);
    }
    // Completing the ioctl also writes the changed client memory back, so it must come after the
    // handler has finished.
    umockdev_ioctl_client_complete(client, error == 0 ? 0 : -1, error);
}

// The return value tells whether the transfer was accepted. A stall is not a submission error: it
// goes into the urb's status and the host sees it on reaping. Ownership of the urb passes to one
// of the queues on success; on an early return DataRef releases it.
int EmulatedUsbBus::SubmitUrb(Attachment& attachment, UMockdevIoctlData* arg)
{
    DataRef urbData = Resolve(arg, 0, sizeof(usbdevfs_urb));
    if (!urbData) {
        return EFAULT;
    }
    usbdevfs_urb& urb = UrbOf(urbData.get());
    // A negative length from the client counts as an empty buffer.
    const auto length = static_cast<std::size_t>(std::max(urb.buffer_length, 0));
    // Resolving also makes urb.buffer point to the local copy, which ReapUrb fills later for an IN
    // transfer.
    DataRef buffer =
        length > 0 ? Resolve(urbData.get(), offsetof(usbdevfs_urb, buffer), length) : DataRef();
    uint8_t* bytes = buffer ? buffer->data : nullptr;
    EmulatedChip& chip = attachment.slot->chip;
    const auto now = Clock::now();
    urb.status = 0;
    urb.actual_length = 0;

    if (urb.type == USBDEVFS_URB_TYPE_CONTROL) {
        if (length < kSetupBytes) {
            return EINVAL;
        }
        // The 16-bit fields come low byte first: bytes 38 41 make 0x4138.
        const ControlSetup setup{bytes[0], bytes[1],
                                 static_cast<uint16_t>(bytes[2] | bytes[3] << 8),
                                 static_cast<uint16_t>(bytes[4] | bytes[5] << 8),
                                 static_cast<uint16_t>(bytes[6] | bytes[7] << 8)};
        const std::span<const uint8_t> data(bytes + kSetupBytes, length - kSetupBytes);
        // Only an OUT request passes its data on; for an IN request that space is still to be
        // filled.
        const auto reply =
            chip.Control(setup, (setup.requestType & 0x80) == 0 ? data : data.first(0), now);
        if (!reply) {
            urb.status = -EPIPE;  // the control pipe stalls
        } else if ((setup.requestType & 0x80) != 0) {
            // The reply is limited by the room behind the setup bytes as well as by the length the
            // request asked for. The setup bytes are not counted in actual_length.
            const std::size_t size = std::min(reply->size(), length - kSetupBytes);
            std::memcpy(bytes + kSetupBytes, reply->data(), size);
            urb.actual_length = static_cast<int>(size);
        } else {
            urb.actual_length = setup.length;
        }
        attachment.reapable.push_back(urbData.release());
        return 0;
    }
    if (urb.type != USBDEVFS_URB_TYPE_BULK) {
        return EINVAL;
    }
    // Bulk endpoints belong to the interface: the kernel's serial driver must have let go.
    if (attachment.kernelDriverBound) {
        return EBUSY;
    }
    // Left waiting even if the chip already has data; ReapUrb decides when it is due.
    if (urb.endpoint == kEndpointIn) {
        attachment.pendingIn.push_back({urbData.release(), now});
        return 0;
    }
    if (urb.endpoint != kEndpointOut) {
        return ENOENT;
    }
    chip.BulkOut(std::span<const uint8_t>(bytes, length), now);
    urb.actual_length = static_cast<int>(length);
    attachment.reapable.push_back(urbData.release());
    Slot& slot = *attachment.slot;
    // The write is already queued as finished, so the host sees it succeed before it learns that
    // the device is gone. With a count of 2, two writes find 2 and 1 and pass, and the third finds
    // 0 and pulls the chip.
    if (slot.writesBeforePull && (*slot.writesBeforePull)-- == 0) {
        slot.writesBeforePull.reset();
        DetachLocked(attachment);
    }
    return 0;
}

// Completes the IN transfers that are due, then returns the oldest finished transfer, or EAGAIN if
// there is none. It makes at most two passes, the second after a short wait for a host that is
// spinning. IN transfers get their data nowhere else, so the chip's bytes stay on the wire until
// the host reaps.
int EmulatedUsbBus::ReapUrb(Attachment& attachment, UMockdevIoctlData* arg,
                            std::unique_lock<std::mutex>& lock)
{
    for (bool waited = false;; waited = true) {
        const auto now = Clock::now();
        EmulatedChip& chip = attachment.slot->chip;
        // Transfers are answered in the order they were submitted. Each one takes its bytes off
        // the wire, so the next is due only if more are ready or its own time has come.
        while (!attachment.pendingIn.empty() &&
               chip.BulkInDue(attachment.pendingIn.front().since, now)) {
            UMockdevIoctlData* urbData = attachment.pendingIn.front().urb;
            attachment.pendingIn.pop_front();
            usbdevfs_urb& urb = UrbOf(urbData);
            const std::vector<uint8_t> packets =
                chip.BulkIn(static_cast<std::size_t>(urb.buffer_length), now);
            // The buffer is the local copy made at submission; the client receives it when this
            // ioctl completes.
            std::memcpy(urb.buffer, packets.data(), packets.size());
            urb.actual_length = static_cast<int>(packets.size());
            attachment.reapable.push_back(urbData);
        }
        if (!attachment.reapable.empty()) {
            UMockdevIoctlData* urbData = attachment.reapable.front();
            attachment.reapable.pop_front();
            // The client passes the address of a pointer, which is set to the finished urb. The
            // queue's own reference is dropped only after that.
            DataRef pointer = Resolve(arg, 0, sizeof(void*));
            umockdev_ioctl_data_set_ptr(pointer.get(), 0, urbData);
            umockdev_ioctl_data_unref(urbData);
            attachment.emptyReaps = 0;
            return 0;
        }
        // Comes after the queue check, so ENODEV is reported only once all finished transfers have
        // been collected.
        if (!attachment.present) {
            return ENODEV;
        }
        if (now - attachment.lastEmptyReap > kSpinGap) {
            attachment.emptyReaps = 0;
        }
        attachment.lastEmptyReap = now;
        // The first four empty reaps of a streak return at once and the fifth waits. There is no
        // wait without an IN transfer to wait for, nor a second one in the same call.
        if (waited || ++attachment.emptyReaps <= kSpinLimit || attachment.pendingIn.empty()) {
            return EAGAIN;
        }
        // The loop above left this transfer because it was not due, so the moment lies after now
        // and the sleep is positive. It ends after 2 ms even if the chip needs longer.
        const auto due = chip.BulkInDueAt(attachment.pendingIn.front().since, now);
        // Other threads must be able to submit, discard or pull while this one sleeps.
        lock.unlock();
        std::this_thread::sleep_for(std::min<Clock::duration>(due - now, kReapPatience));
        lock.lock();
        // Keeps the sleep itself from counting as a pause by the host, which would reset the
        // streak on the next pass.
        attachment.lastEmptyReap = Clock::now();
        // While the lock was off, another thread may have reaped everything or the device may have
        // gone, so the state is examined again.
        if (attachment.pendingIn.empty() && attachment.reapable.empty()) {
            return attachment.present ? EAGAIN : ENODEV;
        }
    }
}

// The argument is the address of the urb in the client's memory, compared with the address each
// waiting transfer came from. Control and bulk OUT transfers finish on submission, so only waiting
// IN transfers can be found; for others the answer is EINVAL.
int EmulatedUsbBus::DiscardUrb(Attachment& attachment, UMockdevIoctlData* arg)
{
    const auto address = *reinterpret_cast<const gulong*>(arg->data);
    const auto it = std::find_if(
        attachment.pendingIn.begin(), attachment.pendingIn.end(),
        [address](const auto& pending) { return pending.urb->client_addr == address; });
    if (it == attachment.pendingIn.end()) {
        return EINVAL;
    }
    // A discarded transfer still has to be reaped, and the status tells the host that it was
    // cancelled.
    UrbOf(it->urb).status = -ENOENT;
    UrbOf(it->urb).actual_length = 0;
    attachment.reapable.push_back(it->urb);
    attachment.pendingIn.erase(it);
    return 0;
}

// The host's view of a USB reset: the chip resets in any case, and the device is replaced only if
// its identity changed.
int EmulatedUsbBus::Reset(Attachment& attachment)
{
    Slot& slot = *attachment.slot;
    if (!slot.chip.Reset()) {
        return 0;  // same identity: the device stays, with its claims
    }
    // A chip whose EEPROM now says something else comes back as another device.
    DetachLocked(attachment);
    // The new attachment has its own number and node, and the kernel driver may bind again. ENODEV
    // tells the host that its old handle has ended.
    AttachLocked(slot);
    return ENODEV;
}

// Handles driver binding, claims and the remaining requests for interface 0, the only one the chip
// has.
int EmulatedUsbBus::DriverIoctl(Attachment& attachment, unsigned long request,
                                UMockdevIoctlData* arg)
{
    switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            DataRef capabilities = Resolve(arg, 0, sizeof(uint32_t));
            // Reaping after a disconnect is what Handle allows by testing for reaps before
            // presence.
            const uint32_t value = USBDEVFS_CAP_BULK_CONTINUATION |
                                   USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                   USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            std::memcpy(capabilities->data, &value, sizeof value);
            return 0;
        }
        case USBDEVFS_GETDRIVER: {
            DataRef driver = Resolve(arg, 0, sizeof(usbdevfs_getdriver));
            auto& query = *reinterpret_cast<usbdevfs_getdriver*>(driver->data);
            // A claim shows up as the driver "usbfs", as in the kernel. Without any driver the
            // query fails with ENODATA.
            const char* name = query.interface != 0           ? nullptr
                               : attachment.claimed           ? "usbfs"
                               : attachment.kernelDriverBound ? kKernelDriver
                                                              : nullptr;
            if (name == nullptr) {
                return ENODATA;
            }
            std::snprintf(query.driver, sizeof query.driver, "%s", name);
            return 0;
        }
        case USBDEVFS_IOCTL: {
            DataRef command = Resolve(arg, 0, sizeof(usbdevfs_ioctl));
            const auto& call = *reinterpret_cast<const usbdevfs_ioctl*>(command->data);
            if (call.ifno != 0) {
                return EINVAL;
            }
            if (call.ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
                if (!attachment.kernelDriverBound) {
                    return ENODATA;
                }
                // Releases the bulk endpoints: SubmitUrb and the claim below refuse while the
                // driver is bound.
                attachment.kernelDriverBound = false;
                return 0;
            }
            if (call.ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
                if (attachment.claimed) {
                    return EBUSY;
                }
                // Succeeds even for a chip set up without the kernel driver, which then stays
                // unbound.
                attachment.kernelDriverBound = attachment.slot->kernelDriverBinds;
                return 0;
            }
            return ENOTTY;
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_RELEASEINTERFACE: {
            DataRef number = Resolve(arg, 0, sizeof(unsigned int));
            if (*reinterpret_cast<const unsigned int*>(number->data) != 0) {
                return EINVAL;
            }
            if (request == USBDEVFS_RELEASEINTERFACE) {
                if (!attachment.claimed) {
                    return EINVAL;
                }
                attachment.claimed = false;
                return 0;
            }
            // The host must disconnect the kernel driver first. Claiming again while already
            // claimed succeeds.
            if (attachment.kernelDriverBound) {
                return EBUSY;
            }
            attachment.claimed = true;
            return 0;
        }
        // Accepted without effect: there is one configuration and one setting, and no halt state
        // is kept.
        case USBDEVFS_SETCONFIGURATION:
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESETEP:
            return 0;
        default:
            return ENOTTY;
    }
}

}  // namespace tavrin::ftdi_chip
