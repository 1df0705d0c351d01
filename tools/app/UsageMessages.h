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

// A value that a command turned down after parsing ("--interval must be from 0.1 to 86400
// seconds"), with the command it concerns and where its help is, as the parser's are.
std::string UsageMessage(const CLI::App& app, const std::string& problem);

}  // namespace tavrin::cli
