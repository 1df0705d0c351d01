/*
 * Finds the ttys that belong to meter adapters by reading sysfs. Each entry of the tty class is
 * resolved to its real directory, and from there the search climbs to the USB device above it,
 * whose ID files decide whether the tty is listed. The root directories come from the environment,
 * so the same code can run over another tree. Entries that vanish or cannot be read are left out
 * and raise no error.
 */
#include "ftd2xx/tty/SysfsAdapters.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace tavrin {
namespace fs = std::filesystem;

namespace {

constexpr uint16_t kAdapterVendorId = 0x0403;
constexpr uint16_t kFirstMeterProductId = 0xB898;
constexpr uint16_t kLastMeterProductId = 0xB89F;
constexpr std::size_t kMaxAttributeBytes = 4096;

// Compares whole path components, so /sys2 is not inside /sys as it would be with a text prefix. A
// path counts as inside itself, which is why the climb below also tests for the root.
bool IsInside(const fs::path& path, const fs::path& root)
{
    const auto [rootEnd, pathIt] =
        std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    (void)pathIt;
    return rootEnd == root.end();
}

// The listing runs on every polling cycle, over every tty the system has: the root is resolved
// once by the caller, and each step up costs one access() call.
std::optional<fs::path> FindUsbDeviceBelow(const fs::path& entry, const fs::path& canonicalRoot)
{
    std::error_code error;
    // Class entries are symbolic links, and parent_path works on the text of a path alone. Without
    // resolving first, the climb would go up through class/tty and miss the device.
    fs::path dir = fs::canonical(entry, error);
    if (error)
        return std::nullopt;
    // The nearest directory with an idVendor file is the USB device. A tty with no USB device
    // above it climbs to the root and yields nothing.
    while (IsInside(dir, canonicalRoot) && dir != canonicalRoot) {
        if (access((dir / "idVendor").c_str(), F_OK) == 0)
            return dir;
        dir = dir.parent_path();
    }
    return std::nullopt;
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

bool IsMeterAdapterId(uint16_t vendorId, uint16_t productId)
{
    // Either test is enough: the vendor ID with any product, or a product in the range with any
    // vendor.
    return vendorId == kAdapterVendorId ||
           (productId >= kFirstMeterProductId && productId <= kLastMeterProductId);
}

std::optional<fs::path> FindUsbDevice(const fs::path& entry, const fs::path& sysfsRoot)
{
    std::error_code error;
    // The climb compares against resolved paths, so the root has to be resolved as well.
    const fs::path root = fs::canonical(sysfsRoot, error);
    if (error)
        return std::nullopt;
    return FindUsbDeviceBelow(entry, root);
}

std::optional<std::string> ReadAttribute(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(kMaxAttributeBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the end and fail bits, which is the normal case here;
    // only bad() means a read error. Content beyond 4096 bytes is cut off.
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
    // Four digits at most keep the value within 16 bits, so the loop needs no overflow check.
    if (!text || text->empty() || text->size() > 4)
        return std::nullopt;
    uint16_t value = 0;
    for (const char c : *text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // "0403" goes through 0, 4, 0x40 and ends at 0x403.
        value = static_cast<uint16_t>(value * 16 + digit);
    }
    return value;
}

std::vector<TtyAdapter> ListTtyAdapters(const TtyRoots& roots)
{
    std::vector<TtyAdapter> adapters;
    std::error_code error;
    const fs::path root = fs::canonical(roots.sysfs, error);
    if (error)
        return adapters;
    const fs::path classDir = roots.sysfs / "class" / "tty";
    // The error_code forms keep the iteration from throwing: a missing class directory gives an
    // empty list, and an error on the way ends the loop with what was found so far.
    for (fs::directory_iterator it(classDir, error), end; !error && it != end;
         it.increment(error)) {
        TtyAdapter adapter;
        adapter.name = it->path().filename().string();
        adapter.entry = it->path();
        adapter.node = roots.dev / adapter.name;
        const auto usbDevice = FindUsbDeviceBelow(adapter.entry, root);
        if (!usbDevice)
            continue;
        const auto vendorId = ReadHexId(*usbDevice / "idVendor");
        const auto productId = ReadHexId(*usbDevice / "idProduct");
        if (!vendorId || !productId || !IsMeterAdapterId(*vendorId, *productId))
            continue;
        adapter.usbDevice = *usbDevice;
        adapter.vendorId = *vendorId;
        adapter.productId = *productId;
        // An adapter without a serial number is still listed, with an empty one.
        adapter.serialNumber = ReadAttribute(*usbDevice / "serial").value_or("");
        adapters.push_back(std::move(adapter));
    }
    // Directory order is unspecified, so sorting makes indexes repeatable. Names compare as text,
    // which puts ttyUSB10 before ttyUSB2.
    std::sort(adapters.begin(), adapters.end(),
              [](const TtyAdapter& a, const TtyAdapter& b) { return a.name < b.name; });
    return adapters;
}

}  // namespace tavrin
