// The two ways a command fails. Both end the program with one line on stderr; the exit status
// tells a script which kind it was.
#pragma once

#include <stdexcept>
#include <string>

namespace tavrin::cli {

// Exit status of a command that could not do its work (no meter, meter not answering, ...).
inline constexpr int kExitFailure = 1;
// Exit status of a command line that asks for something the tool does not accept.
inline constexpr int kExitUsage = 2;

// The command line is wrong: an unknown option, a value outside its range.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command line is fine, but the meter or the system did not let the command finish.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command has said all it has to say on stdout and ends with this status, without an
// error line (doctor's report of the problems it found).
struct QuietExit {
    int status = kExitFailure;
};

}  // namespace tavrin::cli
