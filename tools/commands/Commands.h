// The tool's commands. Each file adds one subcommand to the command line, with its options,
// its help text and the code it runs.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace tavrin::cli {

// Options that every command takes.
struct GlobalOptions {
    std::string meter;  // --meter: slot, serial number or name; empty = the only meter attached
};

void AddListCommand(CLI::App& app, const GlobalOptions& global);
void AddInfoCommand(CLI::App& app, const GlobalOptions& global);
void AddWatchCommand(CLI::App& app, const GlobalOptions& global);
void AddOptionsCommand(CLI::App& app, const GlobalOptions& global);
void AddWavelengthCommand(CLI::App& app, const GlobalOptions& global);
void AddLogCommand(CLI::App& app, const GlobalOptions& global);
void AddNameCommand(CLI::App& app, const GlobalOptions& global);
void AddDoctorCommand(CLI::App& app);
void AddServeCommand(CLI::App& app);
void AddCollectCommand(CLI::App& app);
void AddQueryCommand(CLI::App& app, const GlobalOptions& global);

}  // namespace tavrin::cli
