// Kept apart from the tty code: the usbfs header brings in kernel definitions that have no
// business next to termios.
#include "drivers/tty/UsbReset.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "drivers/tty/SysfsAdapters.h"

namespace tavrin {

namespace {

// Accepts a number only if digits make up the whole attribute and it is at most 999, so it fits
// the three-digit names below. "12" gives 12, while "12a", "1000" and an empty file give nothing.
std::optional<unsigned> ReadNumber(const std::filesystem::path& file)
{
    const auto text = ReadAttribute(file);
    if (!text || text->empty())
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value > 999)
        return std::nullopt;
    return value;
}

}  // namespace

bool ResetUsbDevice(const std::filesystem::path& usbDevice, const std::filesystem::path& devRoot)
{
    const auto bus = ReadNumber(usbDevice / "busnum");
    const auto device = ReadNumber(usbDevice / "devnum");
    if (!bus || !device)
        return false;
    char name[12];
    std::snprintf(name, sizeof name, "%03u", *bus);
    // The bus text is copied into busDir here, which lets the same buffer take the device number
    // next. With busnum 1 and devnum 12 the node is bus/usb/001/012 under devRoot.
    const std::filesystem::path busDir = devRoot / "bus" / "usb" / name;
    std::snprintf(name, sizeof name, "%03u", *device);
    // usbfs takes the reset request only on a descriptor opened for writing.
    const int fd = open((busDir / name).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool reset = ioctl(fd, USBDEVFS_RESET, 0) == 0;
    close(fd);
    return reset;
}

}  // namespace tavrin
