// tavrin options [set N VALUE]: the meter's five LED wavelength options.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "TavrinComm.h"
#include "app/ArgumentValues.h"
#include "app/Errors.h"
#include "commands/Commands.h"
#include "session/MeterSelection.h"
#include "session/Session.h"
#include "session/Wavelengths.h"

namespace tavrin::cli {

namespace {

// Turns a failed read into an exception, so RunShow() and RunSet() never work with options that
// were not filled in.
Options ReadOrFail(const MeterEntry& meter)
{
    Options options;
    if (!ReadOptions(meter.slot, options)) {
        throw CommandError("meter " + MeterLabel(meter) + " does not answer");
    }
    return options;
}

void RunShow(const GlobalOptions& global)
{
    const MeterEntry meter = OpenMeter(global.meter);
    const Options options = ReadOrFail(meter);
    // Options are counted from 0 in the array and from 1 for the user, so nanometres[0] is shown
    // as "option 1".
    for (int k = 0; k < kOptionCount; ++k) {
        std::printf("option %d  %u nm\n", k + 1, options.nanometres[k]);
    }
}

// Checks both arguments before it opens the meter, so a mistyped number or wavelength is reported
// without any meter attached.
void RunSet(const GlobalOptions& global, const std::string& numberText,
            const std::string& valueText)
{
    const long number = WholeNumber("option number", numberText);
    CheckOptionNumber(number);
    const long nanometres = WholeNumber("wavelength", valueText);
    CheckOptionValue(nanometres);
    const MeterEntry meter = OpenMeter(global.meter);
    // This slot is the option's index, not the meter's slot, which is meter.slot: option 5 gives
    // 4. The range check above has to come first, since 0 would wrap round to 65535 in the cast.
    const auto slot = static_cast<uint16_t>(number - 1);
    const auto value = static_cast<uint16_t>(nanometres);
    // Settle() runs only when the library took the write, and it must succeed before the options
    // are read back.
    if (SetFiveFreqSetPoints(meter.slot, slot, value) != 1 || !Settle(meter.slot)) {
        throw CommandError("meter " + MeterLabel(meter) + " does not answer");
    }
    // The library resends a refused write; what counts is what the meter reports afterwards.
    const Options options = ReadOrFail(meter);
    // If 365 is asked for option 2 and the meter still reports 405, the command fails with "kept
    // option 2 at 405 nm".
    if (options.nanometres[slot] != value) {
        throw CommandError("meter " + MeterLabel(meter) + " kept option " + std::to_string(number) +
                           " at " + std::to_string(options.nanometres[slot]) + " nm");
    }
    std::printf("option %ld  %u nm\n", number, value);
}

}  // namespace

void AddOptionsCommand(CLI::App& app, const GlobalOptions& global)
{
    CLI::App* options = app.add_subcommand(
        "options", "Show the meter's five LED wavelength options, or change one with 'set'");
    // Zero subcommands is allowed, so that a plain "options" shows the values.
    options->require_subcommand(0, 1);
    CLI::App* set = options->add_subcommand(
        "set", "Set wavelength option N (1 to 5) to VALUE nm: 0 (unused) or 320 to 750");
    // Both arguments stay text here; RunSet() converts them with WholeNumber(), which is given the
    // argument's label.
    auto number = std::make_shared<std::string>();
    auto value = std::make_shared<std::string>();
    set->add_option("N", *number, "Option number, 1 to 5")->required();
    set->add_option("VALUE", *value, "Wavelength [nm]: 0 or 320 to 750")->required();
    set->callback([&global, number, value] { RunSet(global, *number, *value); });
    // CLI11 runs the parent's callback after "set" as well. Without the parsed() test, each "set"
    // would also list all the options.
    options->callback([&global, set] {
        if (!set->parsed()) {
            RunShow(global);
        }
    });
}

}  // namespace tavrin::cli
