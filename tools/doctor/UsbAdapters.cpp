#include "doctor/UsbAdapters.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace tavrin::cli {

namespace fs = std::filesystem;

namespace {

std::string ReadAttribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string value;
    std::getline(in, value);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) {
        value.pop_back();
    }
    return value;
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

fs::path Resolved(const fs::path& path)
{
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? fs::path() : resolved;
}

// A tty belongs to a USB device when its own directory lies inside the device's directory.
bool Inside(const fs::path& inner, const fs::path& outer)
{
    const std::string innerText = inner.string();
    const std::string outerText = outer.string() + "/";
    return !outer.empty() && innerText.compare(0, outerText.size(), outerText) == 0;
}

std::vector<fs::path> Entries(const fs::path& folder)
{
    std::vector<fs::path> entries;
    std::error_code error;
    for (auto entry = fs::directory_iterator(folder, error);
         !error && entry != fs::directory_iterator(); entry.increment(error)) {
        entries.push_back(entry->path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

bool IsMeterAdapter(const std::string& vendorId, const std::string& productId)
{
    const std::string vendor = Lower(vendorId);
    const std::string product = Lower(productId);
    if (vendor == "0403" && product == "b89c") {
        return true;
    }
    return product.size() == 4 && product.compare(0, 3, "b89") == 0 &&
           std::string("89abcdef").find(product[3]) != std::string::npos;
}

std::vector<UsbAdapter> FindUsbAdapters(const fs::path& sysfsRoot)
{
    const std::vector<fs::path> ttys = Entries(sysfsRoot / "class" / "tty");
    std::vector<UsbAdapter> adapters;
    for (const fs::path& device : Entries(sysfsRoot / "bus" / "usb" / "devices")) {
        UsbAdapter adapter;
        adapter.vendorId = ReadAttribute(device / "idVendor");
        adapter.productId = ReadAttribute(device / "idProduct");
        if (!IsMeterAdapter(adapter.vendorId, adapter.productId)) {
            continue;
        }
        adapter.busName = device.filename().string();
        adapter.serialNumber = ReadAttribute(device / "serial");
        const fs::path deviceDir = Resolved(device);
        for (const fs::path& tty : ttys) {
            if (Inside(Resolved(tty), deviceDir)) {
                adapter.ttys.push_back(tty.filename().string());
            }
        }
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

}  // namespace tavrin::cli
