/*
 * Turns a text such as "meters=2;log=5" into the adapters a simulated bus starts with.
 * ParseSimConfig cuts the text into items, and TakeItem checks each one and stores its value in an
 * Items record. The adapters are built only after the last item, so seed, mode and log reach every
 * adapter wherever they stand in the text. An item that fails its check leaves the record
 * unchanged, and parsing goes on with the next.
 */
#include "SimConfig.h"

#include <charconv>
#include <cstdio>
#include <optional>

namespace tavrin::sim {

namespace {

constexpr unsigned kMostMeters = 64;
constexpr std::size_t kLongestSerial = 63;

// The whole text must be the number: "12x", " 12" and "+12" fail, and so does "0x1F" in base 16. A
// value too large for T fails too, such as "10000" in base 16 for uint16_t.
template <typename T>
std::optional<T> ParseNumber(std::string_view text, int base = 10)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

bool IsSerialNumber(std::string_view serial)
{
    if (serial.empty() || serial.size() > kLongestSerial) {
        return false;
    }
    for (char c : serial) {
        // Only visible ASCII passes. Where char is signed, bytes from 0x80 up are negative and
        // fail the first test; where it is unsigned, they fail the second.
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

// SERIAL or SERIAL:VID:PID.
std::optional<AdapterSetup> ParseMeter(std::string_view text)
{
    AdapterSetup adapter;
    const auto colon = text.find(':');
    adapter.serialNumber = std::string(text.substr(0, colon));
    if (!IsSerialNumber(adapter.serialNumber)) {
        return std::nullopt;
    }
    if (colon == std::string_view::npos) {
        return adapter;
    }
    const std::string_view ids = text.substr(colon + 1);
    const auto second = ids.find(':');
    // One ID alone is refused: "A:0403" has no second colon. A third colon stays in the product
    // text and fails in ParseNumber.
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto vendor = ParseNumber<uint16_t>(ids.substr(0, second), 16);
    const auto product = ParseNumber<uint16_t>(ids.substr(second + 1), 16);
    if (!vendor || !product) {
        return std::nullopt;
    }
    adapter.vendorId = *vendor;
    adapter.productId = *product;
    return adapter;
}

// The items read so far; the adapters are made from them once all are read.
struct Items {
    std::optional<unsigned> defaultMeters;
    std::vector<AdapterSetup> named;
    bool paced = true;
    uint64_t seed = 1;
    bool hexMode = true;
    std::optional<std::size_t> storedReadings;
};

// Takes one "key=value" item; false when the key is unknown or its value does not parse.
bool TakeItem(std::string_view key, std::string_view value, Items& items)
{
    if (key == "meters") {
        const auto n = ParseNumber<unsigned>(value);
        if (!n || *n > kMostMeters) {
            return false;
        }
        items.defaultMeters = *n;
    } else if (key == "meter") {
        auto adapter = ParseMeter(value);
        // The limit here counts the named meters alone; those of "meters" come on top.
        if (!adapter || items.named.size() >= kMostMeters) {
            return false;
        }
        items.named.push_back(std::move(*adapter));
    } else if (key == "pace") {
        if (value != "on" && value != "off") {
            return false;
        }
        items.paced = value == "on";
    } else if (key == "seed") {
        const auto n = ParseNumber<uint64_t>(value);
        if (!n) {
            return false;
        }
        items.seed = *n;
    } else if (key == "log") {
        const auto n = ParseNumber<std::size_t>(value);
        if (!n || *n > MeterState{}.logCapacity) {
            return false;
        }
        items.storedReadings = *n;
    } else if (key == "mode") {
        if (value != "hex" && value != "dec") {
            return false;
        }
        items.hexMode = value == "hex";
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string DefaultSerialNumber(unsigned n)
{
    char serial[16];
    std::snprintf(serial, sizeof serial, "SIM%05u", n % 100000);
    return serial;
}

BusConfig ParseSimConfig(std::string_view text, std::vector<std::string>* skipped)
{
    Items items;
    while (!text.empty()) {
        const auto end = text.find(';');
        const std::string_view item = text.substr(0, end);
        // For "meters=2;log=5" end is 8, so nine characters go, separator included. The item still
        // points into the caller's text and stays valid.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const auto equals = item.find('=');
        const bool taken = equals == std::string_view::npos
                               ? item.empty()  // ";;" and a trailing ";" hold no item
                               : TakeItem(item.substr(0, equals), item.substr(equals + 1), items);
        if (!taken && skipped != nullptr) {
            skipped->emplace_back(item);
        }
    }
    BusConfig config;
    config.paced = items.paced;
    // An explicit meters=0 is kept, so on its own it gives no adapters, while a text with neither
    // item gives one.
    const unsigned defaults = items.defaultMeters.value_or(items.named.empty() ? 1 : 0);
    for (unsigned n = 1; n <= defaults; ++n) {
        AdapterSetup adapter;
        adapter.serialNumber = DefaultSerialNumber(n);
        config.adapters.push_back(std::move(adapter));
    }
    for (auto& adapter : items.named) {
        config.adapters.push_back(std::move(adapter));
    }
    for (std::size_t i = 0; i < config.adapters.size(); ++i) {
        // Numbered by place in the finished list, where default meters come before named ones:
        // with "meter=X;meters=2;seed=10", X has i = 2, hence seed 12 and meter serial number 44.
        config.adapters[i].meter.noiseSeed = items.seed + i;
        config.adapters[i].meter.state.hexReplies = items.hexMode;
        config.adapters[i].meter.state.serialNumber = static_cast<uint16_t>(42 + i);
        if (items.storedReadings) {
            config.adapters[i].meter.storedReadings = *items.storedReadings;
        }
    }
    return config;
}

}  // namespace tavrin::sim
