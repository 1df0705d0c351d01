// Which meters are attached, and which one a command is meant for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::cli {

struct MeterEntry {
    uint16_t slot = 0;         // the library's meter index
    std::string serialNumber;  // the adapter's serial number
    std::string name;          // the user's name for it; the serial number until one is set
    std::string description;   // the adapter's description
};

// Every active meter, in slot order. Call FindMeters() first.
std::vector<MeterEntry> ListMeters();

// The slot of the active meter whose adapter has this serial number, if one has.
std::optional<uint16_t> FindSlotOf(const std::string& serialNumber);

// The meter that `wanted` names: a slot number, a serial number or a name, tried in that order;
// a name in another case finds the one meter so named. An empty `wanted` picks the only meter
// attached. Throws CommandError when no meter or more
// than one fits, with the attached meters in the message.
MeterEntry SelectMeter(const std::vector<MeterEntry>& meters, const std::string& wanted);

// The other programs that hold the meter's port, as "tavrin (1234)"; empty when none does.
std::string PortUsers(const MeterEntry& meter);

// Finds the meters, selects one and asks it for hexadecimal numbers in its replies, which the
// library's decoders read. Every command that talks to one meter starts here. Throws
// CommandError naming the other program when one holds the meter's port.
MeterEntry OpenMeter(const std::string& wanted);
// Every attached meter, each opened as OpenMeter() does; throws CommandError when there is none.
std::vector<MeterEntry> OpenAllMeters();

// "SIM00001" or "SIM00001 (Bench A)" when the meter has a name of its own.
std::string MeterLabel(const MeterEntry& meter);

}  // namespace tavrin::cli
