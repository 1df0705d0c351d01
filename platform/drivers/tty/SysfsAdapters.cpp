/*
 * Walks <sysfs>/class/tty and turns its entries into a sorted list of the adapters whose USB
 * device carries accepted IDs. For an entry, the link target is resolved as text to the USB device
 * directory, and then idVendor, idProduct and serial are read from there. An entry that fails a
 * step is skipped, so one bad entry does not end the listing. The lookup and the attribute reader
 * keep no state and are also used on their own, to check later that an opened adapter is still the
 * same one.
 */
#include "drivers/tty/SysfsAdapters.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

#include "link/AdapterIds.h"
#include "link/HexDigits.h"

namespace tavrin {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxAttributeBytes = 4096;

// Compares whole path parts, not characters: "/sys/devices" is inside "/sys", while "/sysother" is
// not. A path equal to the root counts as inside.
bool IsInside(const fs::path& path, const fs::path& root)
{
    const auto [rootEnd, pathIt] =
        std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    (void)pathIt;
    return rootEnd == root.end();
}

// A path without "." and ".." and without a trailing separator, so that its parts compare.
fs::path Normal(const fs::path& path)
{
    fs::path normal = path.lexically_normal();
    // "/sys/" normalizes to "/sys/" with an empty last part, which would never match in IsInside;
    // the parent is "/sys". A bare "/" has no relative part and stays as it is.
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}

bool AllDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<bus>-<port>[.<port>...]:<configuration>.<interface>", as the kernel names a USB
// interface's directory ("1-2:1.0", "3-1.4:1.1"). Nothing else in a device path looks so: PCI
// addresses ("0000:00:14.0") have no '-', and the bus's own directories ("usb1") no ':'.
bool IsUsbInterfaceName(std::string_view name)
{
    const std::size_t dash = name.find('-');
    const std::size_t colon = name.find(':');
    // With the colon before the dash, the length colon - dash - 1 below would wrap around.
    if (dash == std::string_view::npos || colon == std::string_view::npos || colon < dash)
        return false;
    const std::string_view bus = name.substr(0, dash);
    const std::string_view ports = name.substr(dash + 1, colon - dash - 1);
    const std::string_view rest = name.substr(colon + 1);
    const std::size_t dot = rest.find('.');
    if (!AllDigits(bus) || dot == std::string_view::npos || !AllDigits(rest.substr(0, dot)) ||
        !AllDigits(rest.substr(dot + 1)))
        return false;
    // Each port number between dots must be digits: "1.4" passes as "1" and "4", while an empty
    // part, as in "1-:1.0" or "1-2.:1.0", is refused by AllDigits. On the last part end is npos,
    // and substr cuts the oversized length at the end of the text.
    for (std::size_t start = 0;;) {
        const std::size_t end = ports.find('.', start);
        if (!AllDigits(ports.substr(start, end - start)))
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

fs::path RootFromEnvironment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return fs::path(value != nullptr && *value != '\0' ? value : fallback);
}

}  // namespace

TtyRoots TtyRootsFromEnvironment()
{
    return {RootFromEnvironment("TAVRIN_SYSFS_ROOT", "/sys"),
            RootFromEnvironment("TAVRIN_DEV_ROOT", "/dev")};
}

std::optional<fs::path> FindUsbDevice(const fs::path& entry, const fs::path& sysfsRoot)
{
    // The entry is a link into the device tree, relative to class/tty: one readlink, and the
    // rest is string work. The tree below sysfs holds no further links on such a path.
    std::error_code error;
    const fs::path target = fs::read_symlink(entry, error);
    if (error)
        return std::nullopt;
    // A relative target such as "../../devices/..." counts from the directory that holds the link,
    // not from the working directory.
    const fs::path resolved = Normal(target.is_absolute() ? target : entry.parent_path() / target);
    const fs::path root = Normal(sysfsRoot);
    if (!IsInside(resolved, root))
        return std::nullopt;
    // The USB interface nearest the tty; the directory that holds it is the device.
    fs::path device;
    fs::path walked;
    // When a part is tested, walked still holds the path before it, which is the directory
    // containing the interface. For ".../usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0" the match at
    // "1-2:1.0" gives ".../usb1/1-2". A later match overwrites an earlier one, so the interface
    // nearest the tty wins.
    for (const fs::path& part : resolved) {
        if (IsUsbInterfaceName(part.native()) && walked != root && IsInside(walked, root))
            device = walked;
        walked /= part;
    }
    if (device.empty())
        return std::nullopt;
    return device;
}

std::optional<std::string> ReadAttribute(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(kMaxAttributeBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // An attribute shorter than the buffer sets eofbit and failbit, which is the usual case; only
    // badbit counts as a failure. An empty attribute gives an empty string, not nullopt.
    if (in.bad())
        return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::optional<uint16_t> ReadHexId(const fs::path& file)
{
    const auto text = ReadAttribute(file);
    // More than four digits would not fit the 16-bit result, so they are refused before parsing
    // instead of being cut by the cast.
    if (!text || text->size() > 4)
        return std::nullopt;
    const auto value = ParseHexDigits(*text);
    if (!value)
        return std::nullopt;
    return static_cast<uint16_t>(*value);
}

std::vector<TtyAdapter> ListTtyAdapters(const TtyRoots& roots)
{
    std::vector<TtyAdapter> adapters;
    std::error_code error;
    // A missing class directory yields an empty list, and an error while advancing ends the walk
    // with the adapters found so far. Both come through the error code, not as exceptions.
    const fs::path classDir = roots.sysfs / "class" / "tty";
    for (fs::directory_iterator it(classDir, error), end; !error && it != end;
         it.increment(error)) {
        TtyAdapter adapter;
        adapter.name = it->path().filename().string();
        adapter.entry = it->path();
        adapter.node = roots.dev / adapter.name;
        const auto usbDevice = FindUsbDevice(adapter.entry, roots.sysfs);
        if (!usbDevice)
            continue;
        const auto vendorId = ReadHexId(*usbDevice / "idVendor");
        const auto productId = ReadHexId(*usbDevice / "idProduct");
        if (!vendorId || !productId ||
            !adapter_ids::IsAdapterVendorOrServiceProduct(*vendorId, *productId))
            continue;
        adapter.usbDevice = *usbDevice;
        adapter.vendorId = *vendorId;
        adapter.productId = *productId;
        adapter.serialNumber = ReadAttribute(*usbDevice / "serial").value_or("");
        adapters.push_back(std::move(adapter));
    }
    // Directory order is unspecified, so sorting makes indexes repeatable and decides which of two
    // ttys with one serial number is found first. The order is that of text: "ttyUSB10" comes
    // before "ttyUSB2".
    std::sort(adapters.begin(), adapters.end(),
              [](const TtyAdapter& a, const TtyAdapter& b) { return a.name < b.name; });
    return adapters;
}

}  // namespace tavrin
