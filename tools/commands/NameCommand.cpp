// tavrin name [NEW]: the name this user gives the meter. The library keeps it per user, under
// the adapter's serial number, so it follows the meter from port to port.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>

#include "TavrinComm.h"
#include "app/Errors.h"
#include "commands/Commands.h"
#include "session/MeterSelection.h"

namespace tavrin::cli {

namespace {

constexpr std::size_t kLongestName = 63;

void CheckName(const std::string& name)
{
    if (name.size() > kLongestName) {
        throw UsageError("a name has at most 63 characters; this one has " +
                         std::to_string(name.size()));
    }
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            throw UsageError("a name cannot hold line breaks, tabs or other control characters");
        }
    }
}

void RunName(const GlobalOptions& global, const std::optional<std::string>& newName)
{
    if (newName) {
        CheckName(*newName);
    }
    MeterEntry meter = OpenMeter(global.meter);
    if (newName) {
        if (SetDeviceName(meter.slot, newName->data(), static_cast<uint16_t>(newName->size())) !=
            1) {
            throw CommandError("meter " + MeterLabel(meter) + " cannot be renamed");
        }
        // An empty name clears the stored one; the meter is then called by its serial number.
        char stored[64] = {};
        GetDeviceName(meter.slot, stored, static_cast<uint16_t>(sizeof stored));
        const std::string expected = newName->empty() ? meter.serialNumber : *newName;
        if (expected != stored) {
            throw CommandError("the name could not be stored in the settings file");
        }
        meter.name = stored;
    }
    std::printf("%s\n", meter.name.c_str());
}

}  // namespace

void AddNameCommand(CLI::App& app, const GlobalOptions& global)
{
    CLI::App* name = app.add_subcommand(
        "name",
        "Show the meter's name, or give it a NEW one (at most 63 characters; \"\" "
        "goes back to the serial number)");
    auto value = std::make_shared<std::string>();
    CLI::Option* given = name->add_option("NEW", *value, "The new name");
    name->callback([&global, value, given] {
        RunName(global, given->count() > 0 ? std::optional<std::string>(*value) : std::nullopt);
    });
}

}  // namespace tavrin::cli
