/*
 * Turns a text of key=value items separated by semicolons into the description of a simulated bus.
 * Items with an unknown key, no equals sign or an unusable value are skipped, so parsing cannot
 * fail and always yields a configuration. Values are collected first and applied to the adapters
 * after the loop, so the order of different keys does not matter. When a key is repeated the last
 * usable value wins, except that each "meter" adds an adapter.
 */
#include "SimConfig.h"

#include <charconv>
#include <cstdio>
#include <optional>

namespace tavrin::sim {

namespace {

// The limit holds for default and named meters separately, so a bus can have up to 128 adapters.
constexpr unsigned kMostMeters = 64;
constexpr std::size_t kLongestSerial = 63;

// The whole text must be one number that fits T. "12x", "+5", an empty text and, for unsigned
// types, "-1" give nothing, and so does "0x0403" in base 16, because from_chars takes no prefix
// and stops at the x.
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
        // Printable ASCII without the space is allowed. A colon cannot get here from ParseMeter,
        // which splits at the first one.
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
    // Once there is one colon both IDs are required. A third colon would land in the product text
    // and make its parsing fail.
    const auto second = ids.find(':');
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

}  // namespace

std::string DefaultSerialNumber(unsigned n)
{
    char serial[16];
    // The remainder keeps the number to five digits: 3 gives SIM00003 and 100001 gives SIM00001.
    std::snprintf(serial, sizeof serial, "SIM%05u", n % 100000);
    return serial;
}

BusConfig ParseSimConfig(std::string_view text)
{
    BusConfig config;
    std::optional<unsigned> defaultMeters;
    std::vector<AdapterSetup> named;
    uint64_t seed = 1;
    bool hexMode = true;
    std::optional<std::size_t> storedReadings;
    while (!text.empty()) {
        const auto end = text.find(';');
        const std::string_view item = text.substr(0, end);
        // The last item may lack its semicolon; the whole rest is then removed, which ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const auto equals = item.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = item.substr(0, equals);
        const std::string_view value = item.substr(equals + 1);
        if (key == "meters") {
            // A value that is malformed or above the limit leaves an earlier usable one in force.
            if (const auto n = ParseNumber<unsigned>(value); n && *n <= kMostMeters) {
                defaultMeters = *n;
            }
        } else if (key == "meter") {
            if (auto adapter = ParseMeter(value); adapter && named.size() < kMostMeters) {
                named.push_back(std::move(*adapter));
            }
        } else if (key == "pace") {
            if (value == "on" || value == "off") {
                config.paced = value == "on";
            }
        } else if (key == "seed") {
            if (const auto n = ParseNumber<uint64_t>(value)) {
                seed = *n;
            }
        } else if (key == "log") {
            if (const auto n = ParseNumber<std::size_t>(value);
                n && *n <= MeterState{}.logCapacity) {
                storedReadings = *n;
            }
        } else if (key == "mode") {
            if (value == "hex" || value == "dec") {
                hexMode = value == "hex";
            }
        }
    }
    // Without "meters" there is one default meter, or none if some are named. "meters=2;meter=A1"
    // gives SIM00001, SIM00002 and A1, and "meters=0" alone gives an empty bus.
    const unsigned defaults = defaultMeters.value_or(named.empty() ? 1 : 0);
    for (unsigned n = 1; n <= defaults; ++n) {
        AdapterSetup adapter;
        adapter.serialNumber = DefaultSerialNumber(n);
        config.adapters.push_back(std::move(adapter));
    }
    for (auto& adapter : named) {
        config.adapters.push_back(std::move(adapter));
    }
    // Runs over the merged list, so default and named meters are numbered together. With seed=7
    // the first two get noise seeds 7 and 8 and meter serial numbers 42 and 43.
    for (std::size_t i = 0; i < config.adapters.size(); ++i) {
        config.adapters[i].meter.noiseSeed = seed + i;
        config.adapters[i].meter.state.hexReplies = hexMode;
        config.adapters[i].meter.state.serialNumber = static_cast<uint16_t>(42 + i);
        if (storedReadings) {
            config.adapters[i].meter.storedReadings = *storedReadings;
        }
    }
    return config;
}

}  // namespace tavrin::sim
