/*
 * Checks a device name before it is stored, then stores it and reads it back to see what the
 * library now reports.
 */
#include "session/MeterNames.h"

#include "TavrinComm.h"

namespace tavrin::cli {

std::string NameProblem(const std::string& name)
{
    if (name.size() > kLongestName) {
        return "a name has at most 63 characters; this one has " + std::to_string(name.size());
    }
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            return "a name cannot hold line breaks, tabs or other control characters";
        }
    }
    return {};
}

NameChange StoreName(uint16_t slot, const std::string& serialNumber, const std::string& name)
{
    NameChange change;
    change.taken = SetDeviceName(slot, name.data(), static_cast<uint16_t>(name.size())) == 1;
    char stored[kLongestName + 1] = {};
    GetDeviceName(slot, stored, static_cast<uint16_t>(sizeof stored));
    change.now = stored;
    // With an empty name the serial number is expected back, so clearing a name counts as kept
    // when that is what reads back.
    change.kept = change.taken && change.now == (name.empty() ? serialNumber : name);
    return change;
}

}  // namespace tavrin::cli
