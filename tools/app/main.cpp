// tavrin: the LED light meter from the command line, through the TavrinComm library.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>

#include "app/Errors.h"
#include "app/UsageMessages.h"
#include "commands/Commands.h"
#include "drivers/DriverNames.h"
#include "system/LibraryVersion.h"

namespace {

// Hands the status back so that a catch clause can print the line and return in one statement.
int Fail(int status, const char* message)
{
    std::fprintf(stderr, "tavrin: %s\n", message);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace tavrin::cli;

    // The default backend is the system's own: tty on Linux, d2xx on Windows.
    CLI::App app{
        "Reads and sets LED light meters attached through their USB adapter.\n"
        "The adapter driver comes from TAVRIN_DRIVER (" +
            std::string(tavrin::kDriverNames.front()) + " by default, sim for simulated meters).",
        "tavrin"};
    // Exactly one command: a bare "tavrin" raises RequiredError, which is answered with the list
    // of commands.
    app.require_subcommand(1);
    app.fallthrough();  // --meter may also follow the command's name
    app.set_version_flag(
        "--version", [] { return "tavrin " TAVRIN_VERSION "\n" + LibraryVersionText(); },
        "Show the versions of the tool and of the TavrinComm library it runs with");

    // Must outlive app.parse, which writes the value of --meter into it through the reference
    // bound below.
    GlobalOptions global;
    app.add_option("-m,--meter", global.meter,
                   "The meter to use: slot number, serial number or name (needed only when "
                   "several meters are attached)");

    AddListCommand(app, global);
    AddInfoCommand(app, global);
    AddWatchCommand(app, global);
    AddOptionsCommand(app, global);
    AddWavelengthCommand(app, global);
    AddLogCommand(app, global);
    AddNameCommand(app, global);
    AddDoctorCommand(app);
    AddServeCommand(app);
#ifdef TAVRIN_WITH_COLLECTOR
    AddCollectCommand(app);
    AddQueryCommand(app, global);
#endif

    // The order of the handlers matters: the help and version requests derive from CLI::ParseError
    // and would be reported as usage errors if it came first, and UsageError and CommandError must
    // precede std::exception.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        return 0;
    } catch (const CLI::ParseError& error) {
        return Fail(kExitUsage, UsageMessage(app, error).c_str());
    } catch (const QuietExit& exit) {
        // QuietExit does not derive from std::exception, so without this handler it would leave
        // main uncaught.
        return exit.status;
    } catch (const UsageError& error) {
        // The app still knows which commands were parsed, so a value turned down by a command gets
        // the same command name and help hint as a parser error.
        return Fail(kExitUsage, UsageMessage(app, error.what()).c_str());
    } catch (const CommandError& error) {
        return Fail(kExitFailure, error.what());
    } catch (const std::exception& error) {
        return Fail(kExitFailure, error.what());
    }
    return 0;
}
