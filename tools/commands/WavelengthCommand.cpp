// tavrin wavelength [VALUE]: the wavelength the meter measures at.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>

#include "TavrinComm.h"
#include "app/ArgumentValues.h"
#include "app/Errors.h"
#include "commands/Commands.h"
#include "session/MeterSelection.h"
#include "session/Session.h"
#include "session/Wavelengths.h"

namespace tavrin::cli {

namespace {

// Turns a failed read into a CommandError, so that the 0 that nanometres starts with is never
// returned as a wavelength.
uint16_t ReadOrFail(const MeterEntry& meter)
{
    uint16_t nanometres = 0;
    if (!ReadWorkingWavelength(meter.slot, nanometres)) {
        throw CommandError("meter " + MeterLabel(meter) + " does not answer");
    }
    return nanometres;
}

// Without a value it only reads and prints. With one it checks the text before it opens the meter,
// so a mistyped number is reported even when no meter is attached.
void RunWavelength(const GlobalOptions& global, const std::optional<std::string>& wantedText)
{
    std::optional<long> wanted;
    if (wantedText) {
        wanted = WholeNumber("", *wantedText);
        CheckWorkingWavelength(*wanted);
    }
    const MeterEntry meter = OpenMeter(global.meter);
    if (wanted) {
        // The cast keeps only 16 bits, so it relies on the check above: unchecked, 65856 would
        // wrap to 320.
        const auto value = static_cast<uint16_t>(*wanted);
        if (SetWaveLength(meter.slot, value) != 1) {
            throw CommandError("meter " + MeterLabel(meter) + " does not take commands");
        }
        // The meter answers a wavelength it cannot work at with the one it keeps.
        const uint16_t now = ReadOrFail(meter);
        // Accepting the command is not proof of the change, hence the comparison with what was
        // read back: asked for 700 while the meter still reads 532, the command fails and names
        // 532.
        if (now != value) {
            throw CommandError("meter " + MeterLabel(meter) + " kept its wavelength at " +
                               std::to_string(now) + " nm");
        }
        std::printf("%u nm\n", now);
        return;
    }
    std::printf("%u nm\n", ReadOrFail(meter));
}

}  // namespace

void AddWavelengthCommand(CLI::App& app, const GlobalOptions& global)
{
    CLI::App* wavelength =
        app.add_subcommand("wavelength",
                           "Show the wavelength the meter measures at, or set it to VALUE nm "
                           "(320 to 750)");
    // The callback runs during parsing, after this function has returned: the shared pointer keeps
    // the string alive until then, while global is held by reference and must outlive the app.
    auto value = std::make_shared<std::string>();
    CLI::Option* given =
        wavelength->add_option("VALUE", *value, "New working wavelength [nm], 320 to 750");
    wavelength->callback([&global, value, given] {
        RunWavelength(global,
                      given->count() > 0 ? std::optional<std::string>(*value) : std::nullopt);
    });
}

}  // namespace tavrin::cli
