/*
 * Turns what a user typed into one attached meter and makes sure its port is free before a command
 * talks to it. OpenMeter() runs the whole path: FindMeters() polls until the table of meters holds
 * still, ListMeters() copies the active slots into entries, SelectMeter() picks one, and Open()
 * checks the port before it sets hexadecimal mode. Failures travel as CommandError, with a message
 * meant for the user. The entries are a snapshot, so a slot number in them holds only while that
 * meter stays in its slot.
 */
#include "session/MeterSelection.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "TavrinComm.h"
#include "app/Errors.h"
#include "session/Session.h"
#include "system/DriverLibrary.h"
#include "system/MeterPort.h"

namespace tavrin::cli {

namespace {

// The library's texts are bounded (63 characters and a terminator); it writes nothing when a
// text does not fit, so the buffer starts empty.
template <typename Getter>
std::string LibraryText(uint16_t slot, Getter get)
{
    char buffer[256] = {};
    // A failed call gives an empty text, which ListMeters() takes to mean that the meter has no
    // name.
    if (get(slot, buffer, static_cast<uint16_t>(sizeof buffer)) != 1) {
        return {};
    }
    // Whatever the call wrote, the conversion to std::string stops inside the buffer.
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

std::string AttachedList(const std::vector<MeterEntry>& meters)
{
    std::string text;
    for (const MeterEntry& meter : meters) {
        text += text.empty() ? "" : ", ";
        text += "slot " + std::to_string(meter.slot) + " " + MeterLabel(meter);
    }
    return text;
}

bool IsSlotNumber(const std::string& text, uint16_t& slot)
{
    // The whole text must be a number: "3a" stops before its end, "70000" overflows uint16_t, and
    // an empty text has no digits, so none of them is a slot. "300" parses but fails the limit,
    // having already changed `slot`; callers read it only after true.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), slot);
    return error == std::errc() && end == text.data() + text.size() && slot < 255;
}

// The adapter serial number of an active slot; nothing for a slot without an active meter.
std::optional<std::string> SerialNumberOf(uint16_t slot)
{
    DeviceInformation info{};
    if (DeviceActive(slot) != 1 || GetInformation(slot, &info) != 1) {
        return std::nullopt;
    }
    // The length is bounded by the field, so a serial number that fills it without a terminator is
    // still read correctly.
    return std::string(info.SerialNumber, strnlen(info.SerialNumber, sizeof info.SerialNumber));
}

bool SameText(const std::string& a, const std::string& b)
{
    return a == b;
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal() reads as many characters from `b` as `a`
    // has. The casts matter too: std::tolower() is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<MeterEntry> NamedAs(const std::vector<MeterEntry>& meters, const std::string& wanted,
                                bool (*same)(const std::string&, const std::string&))
{
    std::vector<MeterEntry> named;
    for (const MeterEntry& meter : meters) {
        if (same(meter.name, wanted)) {
            named.push_back(meter);
        }
    }
    return named;
}

}  // namespace

std::vector<MeterEntry> ListMeters()
{
    std::vector<MeterEntry> meters;
    // An empty slot is skipped and does not end the scan, since a meter may sit behind a gap.
    for (uint16_t slot = 0; slot < 255; ++slot) {
        std::optional<std::string> serialNumber = SerialNumberOf(slot);
        if (!serialNumber) {
            continue;
        }
        MeterEntry meter;
        meter.slot = slot;
        meter.serialNumber = std::move(*serialNumber);
        meter.name = LibraryText(slot, GetDeviceName);
        meter.description = LibraryText(slot, GetDeviceDescription);
        // With the serial number standing in for a missing name, MeterLabel() prints it once, and
        // SelectMeter() finds it in another case too: "sim00001" reaches SIM00001.
        if (meter.name.empty()) {
            meter.name = meter.serialNumber;
        }
        meters.push_back(std::move(meter));
    }
    return meters;
}

std::optional<uint16_t> FindSlotOf(const std::string& serialNumber)
{
    for (uint16_t slot = 0; slot < 255; ++slot) {
        // An empty slot yields nullopt, which equals no string, not even an empty `serialNumber`.
        if (SerialNumberOf(slot) == serialNumber) {
            return slot;
        }
    }
    return std::nullopt;
}

std::string MeterLabel(const MeterEntry& meter)
{
    if (meter.name == meter.serialNumber || meter.name.empty()) {
        return meter.serialNumber;
    }
    return meter.serialNumber + " (" + meter.name + ")";
}

MeterEntry SelectMeter(const std::vector<MeterEntry>& meters, const std::string& wanted)
{
    if (meters.empty()) {
        // Without its driver library the library lists no adapter: that is the reason to give.
        if (const std::optional<DriverLibraryProblem> driver = FindDriverLibraryProblem()) {
            throw CommandError("no meter can be found: " + driver->problem + "; " + driver->fix);
        }
        throw CommandError(
            "no meter found (is it plugged in and switched on? "
            "'tavrin doctor' checks the usual reasons)");
    }
    if (wanted.empty()) {
        if (meters.size() == 1) {
            return meters.front();
        }
        throw CommandError(std::to_string(meters.size()) +
                           " meters attached; choose one with --meter: " + AttachedList(meters));
    }
    // A number that matches no listed slot falls through, because it may still be a serial number
    // or a name. With a meter in slot 7, "7" means that slot even if another meter is named "7".
    uint16_t slot = 0;
    if (IsSlotNumber(wanted, slot)) {
        for (const MeterEntry& meter : meters) {
            if (meter.slot == slot) {
                return meter;
            }
        }
    }
    for (const MeterEntry& meter : meters) {
        if (meter.serialNumber == wanted) {
            return meter;
        }
    }
    // Exact spelling goes first, so "Bench A" and "bench a" can be attached together and each be
    // chosen. "BENCH A" then fits both, picks neither, and ends in the last error below.
    std::vector<MeterEntry> named = NamedAs(meters, wanted, SameText);
    // "bench b" for "Bench B": a name typed in another case still finds the one meter so named.
    if (named.empty()) {
        std::vector<MeterEntry> alike = NamedAs(meters, wanted, SameTextIgnoringCase);
        if (alike.size() == 1) {
            return alike.front();
        }
    }
    if (named.size() == 1) {
        return named.front();
    }
    if (named.size() > 1) {
        throw CommandError("several meters are named '" + wanted +
                           "'; choose one by slot or serial number: " + AttachedList(named));
    }
    throw CommandError("no meter is called '" + wanted + "'; attached: " + AttachedList(meters));
}

std::string PortUsers(const MeterEntry& meter)
{
    return OtherProgramsOnMeterPort(meter.serialNumber);
}

namespace {

// The library of another program holds the port, and this one's cannot reach the meter: say so
// now rather than wait for an answer that cannot come.
void Open(const MeterEntry& meter)
{
    if (const std::string users = PortUsers(meter); !users.empty()) {
        throw CommandError("meter " + MeterLabel(meter) + " is in use by " + users +
                           "; its port serves one program at a time");
    }
    SetHexMode(meter.slot);
}

}  // namespace

MeterEntry OpenMeter(const std::string& wanted)
{
    FindMeters();
    MeterEntry meter = SelectMeter(ListMeters(), wanted);
    Open(meter);
    return meter;
}

std::vector<MeterEntry> OpenAllMeters()
{
    FindMeters();
    std::vector<MeterEntry> meters = ListMeters();
    if (meters.empty()) {
        SelectMeter(meters, "");  // says why none is found
    }
    // The first meter in use ends the call with an exception, after the meters before it have
    // already been set to hexadecimal mode.
    for (const MeterEntry& meter : meters) {
        Open(meter);
    }
    return meters;
}

}  // namespace tavrin::cli
