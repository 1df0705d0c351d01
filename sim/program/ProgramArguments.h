// The simulator program's command line: "tavrin-sim [CONFIG]", and the shell command it prints.
#pragma once

#include <string>

#include "sim/bus/SimConfig.h"

namespace tavrin::sim {

struct ProgramRequest {
    enum class Action {
        Serve,      // serve the meters of `config`
        ShowUsage,  // --help: the usage on stdout, exit status 0
        Refuse,     // a wrong command line: `problem` and the usage on stderr, exit status 2
    };
    Action action = Action::Serve;
    BusConfig config;
    std::string problem;  // one line saying what is wrong with the command line
};

// CONFIG has the form of TAVRIN_SIM, but every item must parse: a misspelt item would
// otherwise give a meter other than the one asked for, without a word. Without CONFIG the
// meters come from `simFromEnvironment` (TAVRIN_SIM; may be null), read as the library reads it.
ProgramRequest ReadArguments(int argc, const char* const* argv, const char* simFromEnvironment);

const char* Usage();

// A path as one shell word: as it is when it holds only characters that no shell treats
// specially, else in single quotes.
std::string ShellWord(const std::string& text);

}  // namespace tavrin::sim
