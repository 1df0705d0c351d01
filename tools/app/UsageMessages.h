// The tool's own words for a command line that the parser (CLI11) turned down. CLI11 parses;
// what the user reads is said here, with the command it concerns and where to get help.
#pragma once

#include <string>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace tavrin::cli {

std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error);

}  // namespace tavrin::cli
