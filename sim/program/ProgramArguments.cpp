/*
 * Reads the command line of tavrin-sim into a ProgramRequest and supplies its help text and shell
 * quoting. ReadArguments prints nothing and does not exit: the caller acts on the request's
 * action, problem and config.
 */
#include "ProgramArguments.h"

#include <string_view>
#include <vector>

namespace tavrin::sim {

// The limits and defaults are written out by hand here and must follow those in SimConfig.
const char* Usage()
{
    return "usage: tavrin-sim [CONFIG]\n"
           "Serves emulated LED light meters on pseudo-terminals to the tty backend of the\n"
           "TavrinComm library, and prints the shell command that points a host at them.\n"
           "CONFIG: items key=value separated by ';' (default: $TAVRIN_SIM, else one meter)\n"
           "  meters=N                N meters SIM00001, SIM00002, ... (0 to 64)\n"
           "  meter=SERIAL[:VID:PID]  one more meter (IDs in hex, default 0403:B89C); repeatable\n"
           "  seed=N                  noise seed of the first meter\n"
           "  mode=hex|dec            the reply number mode the meters start in\n"
           "  log=N                   readings in each meter's data log (0 to 500, default 3)\n"
           "Example: tavrin-sim \"meters=2;log=40\"\n";
}

ProgramRequest ReadArguments(int argc, const char* const* argv, const char* simFromEnvironment)
{
    ProgramRequest request;
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        request.action = ProgramRequest::Action::ShowUsage;
        return request;
    }
    // Help has been dealt with by now, so it wins even when more arguments follow.
    if (argc > 2 || first.starts_with('-')) {
        request.action = ProgramRequest::Action::Refuse;
        request.problem = "unexpected argument '" + std::string(argc > 2 ? argv[2] : first) + "'";
        return request;
    }
    // Tests argc, not an empty first: an explicit "" ignores the environment and gives one default
    // meter. Bad items in the environment are skipped silently, whereas on the command line they
    // refuse the start.
    if (argc < 2) {
        request.config = ParseSimConfig(simFromEnvironment != nullptr ? simFromEnvironment : "");
        return request;
    }
    std::vector<std::string> skipped;
    request.config = ParseSimConfig(first, &skipped);
    if (!skipped.empty()) {
        request.action = ProgramRequest::Action::Refuse;
        request.problem = "'" + skipped.front() + "' is not a CONFIG item it knows";
    }
    return request;
}

std::string ShellWord(const std::string& text)
{
    constexpr std::string_view kPlain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-";
    if (!text.empty() && text.find_first_not_of(kPlain) == std::string::npos) {
        return text;
    }
    std::string quoted = "'";
    for (const char c : text) {
        // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
        // quote and reopens it: it's becomes 'it'\''s'. Empty text becomes ''.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace tavrin::sim
