/*
 * Turns a rejected command line into one line of text that names the command concerned and points
 * to its help. Both UsageMessage overloads first rebuild the chain of parsed commands, whose names
 * form the printed path. For parser errors, Problem picks the wording by exception type and takes
 * the details from the parsed options and leftover words, so the app must have been through parse
 * before it is passed in.
 */
#include "app/UsageMessages.h"

#include <CLI/CLI.hpp>

#include <vector>

namespace tavrin::cli {

namespace {

// The commands given, outermost first: the tool itself, then e.g. "options", "set".
std::vector<const CLI::App*> CommandChain(const CLI::App& app)
{
    // The chain starts with the tool itself, so back() is valid for callers; a size of 1 means
    // that no command was recognised.
    std::vector<const CLI::App*> chain{&app};
    while (true) {
        const std::vector<const CLI::App*> given =
            chain.back()->get_subcommands([](const CLI::App* sub) { return sub->parsed(); });
        if (given.empty()) {
            return chain;
        }
        chain.push_back(given.front());
    }
}

std::string CommandNames(const CLI::App& app)
{
    std::string names;
    // The empty filter selects all registered subcommands; calling get_subcommands without a
    // filter would give just the parsed ones.
    for (const CLI::App* sub : app.get_subcommands({})) {
        names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    return names;
}

// The option that an error message from the parser begins with ("--meter: ...").
const CLI::Option* OptionNamed(const std::vector<const CLI::App*>& chain,
                               const std::string& message)
{
    for (const CLI::App* command : chain) {
        for (const CLI::Option* option : command->get_options()) {
            const std::string name = option->get_name();
            // Searching from position 0 makes rfind a prefix test, and the colon keeps "--meter"
            // from matching a message about "--meters".
            if (!name.empty() && message.rfind(name + ":", 0) == 0) {
                return option;
            }
        }
    }
    return nullptr;
}

// "VALUE is missing", "N and VALUE are missing"; empty when nothing required is missing.
std::string MissingArguments(const CLI::App& command)
{
    std::string names;
    int count = 0;
    for (const CLI::Option* option : command.get_options()) {
        if (option->get_required() && option->count() == 0) {
            names += (names.empty() ? "" : " and ") + option->get_name();
            ++count;
        }
    }
    return count == 0 ? names : names + (count == 1 ? " is missing" : " are missing");
}

// Finds the clash from the parsed counts rather than from the error text; empty when no given
// option excludes another given one.
std::string ExcludedPair(const CLI::App& command)
{
    for (const CLI::Option* option : command.get_options()) {
        if (option->count() == 0) {
            continue;
        }
        for (const CLI::Option* excluded : option->get_excludes()) {
            if (excluded->count() > 0) {
                return option->get_name() + " and " + excluded->get_name();
            }
        }
    }
    return {};
}

// Names just the first word the command left over, and calls it an option when it starts with a
// dash; empty when nothing is left.
std::string Unexpected(const CLI::App& command)
{
    const std::vector<std::string> extras = command.remaining();
    if (extras.empty()) {
        return {};
    }
    const std::string& first = extras.front();
    return (first.rfind('-', 0) == 0 ? "unknown option '" : "unexpected argument '") + first + "'";
}

// Each case returns only when it finds its detail; otherwise control falls through to the last
// line, which quotes the parser's own text, so the result is never empty.
std::string Problem(const std::vector<const CLI::App*>& chain, const CLI::ParseError& error)
{
    const CLI::App& command = *chain.back();
    const std::string what = error.what();
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        // With no command in the chain, what is missing is the command itself, so the choices are
        // listed instead of arguments.
        if (chain.size() == 1) {
            return "a command is needed: " + CommandNames(command);
        }
        const std::string missing = MissingArguments(command);
        if (!missing.empty()) {
            return missing;
        }
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        const CLI::Option* option = OptionNamed(chain, what);
        if (option != nullptr) {
            return option->get_name() +
                   (option->count() > 1 ? " is given twice" : " needs a value");
        }
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        const std::string pair = ExcludedPair(command);
        if (!pair.empty()) {
            return pair + " cannot be used together";
        }
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        // A leftover word may be held by an outer command, so the search goes from the innermost
        // command back to the tool.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const std::string extra = Unexpected(**it);
            if (!extra.empty()) {
                return extra;
            }
        }
    }
    return "the command line is not understood (" + what + ")";
}

// "options set": the commands given, without the tool's own name.
std::string CommandPath(const std::vector<const CLI::App*>& chain)
{
    std::string path;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        path += (path.empty() ? "" : " ") + chain[i]->get_name();
    }
    return path;
}

// "options set: PROBLEM (see 'tavrin options set --help')"
std::string WithHelpHint(const std::string& path, const std::string& problem)
{
    return (path.empty() ? "" : path + ": ") + problem + " (see 'tavrin " +
           (path.empty() ? "" : path + " ") + "--help')";
}

}  // namespace

std::string UsageMessage(const CLI::App& app, const std::string& problem)
{
    return WithHelpHint(CommandPath(CommandChain(app)), problem);
}

std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error)
{
    const std::vector<const CLI::App*> chain = CommandChain(app);
    // Before any command: a word that is not a command name is taken for one.
    const std::vector<std::string> extras = app.remaining();
    // Tested before Problem, which for a mistyped command could otherwise report that a command is
    // needed instead of quoting the word.
    if (chain.size() == 1 && !extras.empty()) {
        const std::string& first = extras.front();
        return (first.rfind('-', 0) == 0 ? "unknown option '" : "unknown command '") + first +
               "' (see 'tavrin --help')";
    }
    return WithHelpHint(CommandPath(chain), Problem(chain, error));
}

}  // namespace tavrin::cli
