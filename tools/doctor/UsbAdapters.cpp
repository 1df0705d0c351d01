/*
 * Scans the USB device entries of sysfs, keeps those whose ID pair marks a meter or service
 * adapter, and returns them in a fixed order.
 */
#include "doctor/UsbAdapters.h"

#include <algorithm>
#include <cstdio>

#include "drivers/tty/SysfsAdapters.h"
#include "link/AdapterIds.h"

namespace tavrin::cli {

namespace fs = std::filesystem;

std::string IdsText(uint16_t vendorId, uint16_t productId)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", vendorId, productId);
    return text;
}

std::vector<UsbAdapter> MeterAdaptersOnBus(const fs::path& sysfsRoot)
{
    std::vector<UsbAdapter> adapters;
    std::error_code error;
    // The error_code forms end the loop instead of throwing: a missing directory gives an empty
    // list, and a failure midway keeps the adapters found so far.
    for (auto entry = fs::directory_iterator(sysfsRoot / "bus" / "usb" / "devices", error);
         !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const auto vendorId = ReadHexId(entry->path() / "idVendor");
        const auto productId = ReadHexId(entry->path() / "idProduct");
        // Interface entries such as "1-1:1.0" have no ID files and are passed over here.
        if (!vendorId || !productId ||
            !adapter_ids::IsMeterOrServiceAdapter(*vendorId, *productId)) {
            continue;
        }
        UsbAdapter adapter;
        std::error_code resolveError;
        adapter.device = fs::canonical(entry->path(), resolveError);
        adapter.busName = entry->path().filename().string();
        adapter.vendorId = *vendorId;
        adapter.productId = *productId;
        adapter.serialNumber = ReadAttribute(entry->path() / "serial").value_or("");
        adapters.push_back(std::move(adapter));
    }
    // Directory order is unspecified, so sorting keeps the output stable. Names compare as text:
    // "1-10" comes before "1-2".
    std::sort(adapters.begin(), adapters.end(),
              [](const UsbAdapter& a, const UsbAdapter& b) { return a.busName < b.busName; });
    return adapters;
}

}  // namespace tavrin::cli
