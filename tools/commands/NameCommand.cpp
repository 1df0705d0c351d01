// tavrin name [NEW]: the name this user gives the meter. The library keeps it per user, under
// the adapter's serial number, so it follows the meter from port to port.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>

#include "TavrinComm.h"
#include "app/Errors.h"
#include "commands/Commands.h"
#include "session/MeterNames.h"
#include "session/MeterSelection.h"

namespace tavrin::cli {

namespace {

void CheckName(const std::string& name)
{
    if (const std::string problem = NameProblem(name); !problem.empty()) {
        throw UsageError(problem);
    }
}

void RunName(const GlobalOptions& global, const std::optional<std::string>& newName)
{
    if (newName) {
        CheckName(*newName);
    }
    MeterEntry meter = OpenMeter(global.meter);
    if (newName) {
        const NameChange change = StoreName(meter.slot, meter.serialNumber, *newName);
        if (!change.taken) {
            throw CommandError("meter " + MeterLabel(meter) + " cannot be renamed");
        }
        if (!change.kept) {
            throw CommandError("the name could not be stored in the settings file");
        }
        meter.name = change.now;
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
