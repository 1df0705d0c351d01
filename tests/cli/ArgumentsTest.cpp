// The command line itself: help on every command, the version, and arguments the tool refuses
// before it looks for a meter at all (exit status 2, one line in the tool's own words on
// stderr, nothing on stdout).
#include <gtest/gtest.h>

#include "SimEnvironment.h"

namespace tavrin::test {
namespace {

// The command line is refused before the driver is asked for anything.
const std::map<std::string, std::string> kNoDriver = {{"TAVRIN_DRIVER", "none"}};

using Args = std::vector<std::string>;

// Labels a case for the failure message by putting one space between arguments: {"options", "set",
// "1"} becomes "options set 1". Nothing is quoted, so {"name", ""} shows only as "name" with a
// trailing space.
std::string Joined(const Args& args)
{
    std::string text;
    for (const std::string& arg : args) {
        text += (text.empty() ? "" : " ") + arg;
    }
    return text;
}

// Help has to work with the driver set to "none", so it must not depend on a meter or a usable
// backend.
TEST(ToolArguments, EveryCommandHasHelp)
{
    // The empty entry becomes a bare "--help" and so covers the help of the tool itself.
    const Args commands[] = {{},          {"list"},           {"info"},       {"watch"},
                             {"options"}, {"options", "set"}, {"wavelength"}, {"log"},
                             {"name"},    {"doctor"}};
    // Taken by value because the table is const and "--help" is appended to each copy. The trace
    // label is made before that and shows the command alone.
    for (Args args : commands) {
        SCOPED_TRACE(Joined(args));
        args.push_back("--help");
        const ToolResult result = RunTool(args, kNoDriver);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("Usage:"), std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

struct RefusedLine {
    Args args;
    std::string message;  // part of the error line
};

// Runs each line without a driver and holds the whole refusal to one form: status 2, empty stdout,
// one line on stderr that starts with the tool's name.
TEST(ToolArguments, RefusedWithOneLineAndStatusTwo)
{
    // Many values sit one step outside a range: option numbers 0 and 6 around 1 to 5, 319 and 751
    // around 320 to 750 nm, 64 characters against 63. "-450" and "-1" must be read as values, so
    // the range is reported and not an unknown option. A repeated --meter is caught across its
    // short and long forms, and also when it stands before the command.
    const RefusedLine cases[] = {
        {{}, "a command is needed: list, info, watch, options, wavelength, log, name, doctor"},
        {{"measure"}, "unknown command 'measure'"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"options", "set", "0", "450"}, "option number 0 is not 1 to 5"},
        {{"options", "set", "6", "450"}, "option number 6 is not 1 to 5"},
        {{"options", "set", "1", "319"}, "0 (unused) or 320 to 750 nm"},
        {{"options", "set", "1", "751"}, "0 (unused) or 320 to 750 nm"},
        {{"options", "set", "1", "-450"}, "0 (unused) or 320 to 750 nm"},
        {{"options", "set", "1", "four"}, "wavelength: 'four' is not a number"},
        {{"options", "set", "one", "450"}, "option number: 'one' is not a number"},
        {{"options", "set", "1"},
         "options set: VALUE is missing (see 'tavrin options set --help')"},
        {{"options", "set"}, "options set: N and VALUE are missing"},
        {{"wavelength", "0"}, "320 to 750 nm"},
        {{"wavelength", "1000"}, "320 to 750 nm"},
        {{"wavelength", "abc"},
         "wavelength: 'abc' is not a number (see 'tavrin wavelength --help')"},
        {{"name", std::string(64, 'n')}, "at most 63 characters"},
        {{"name", "two\nlines"}, "control characters"},
        {{"watch", "--interval", "0"},
         "tavrin: watch: --interval must be from 0.1 to 86400 seconds (see 'tavrin watch "
         "--help')\n"},
        {{"watch", "--interval", "-1"}, "--interval must be from 0.1 to 86400 seconds"},
        {{"watch", "--interval", "soon"}, "--interval: 'soon' is not a number"},
        {{"watch", "--count", "0"}, "--count must be from 1 to 1000000000 samples"},
        {{"watch", "--duration", "0.05"}, "--duration must be from 0.1 to 1000000000 seconds"},
        {{"log", "--count", "--output", "log.csv"},
         "log: --count and --output cannot be used together"},
        {{"list", "--meter"}, "list: --meter needs a value"},
        {{"-m", "0", "-m", "1", "list"}, "list: --meter is given twice (see 'tavrin list --help')"},
        {{"name", "-m", "0", "--meter", "1"}, "name: --meter is given twice"},
        {{"list", "extra"}, "list: unexpected argument 'extra'"},
        {{"list", "--bogus"}, "list: unknown option '--bogus'"},
    };
    for (const RefusedLine& refused : cases) {
        SCOPED_TRACE(Joined(refused.args));
        const ToolResult result = RunTool(refused.args, kNoDriver);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // Fatal, so that the two text checks below run only on a single line.
        ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(result.err.rfind("tavrin: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(refused.message), std::string::npos) << result.err;
    }
}

// Values on the edges of the accepted ranges pass the argument check; with no meter attached
// the command then fails for that reason instead.
TEST(ToolArguments, EdgeValuesAreAccepted)
{
    const SimEnvironment noMeter("meters=0");
    // 0 lies below 320 but is valid for an option, where it means unused; "wavelength 0" is
    // refused in the table above. An empty name is accepted as well.
    const Args cases[] = {{"options", "set", "1", "0"},
                          {"options", "set", "5", "320"},
                          {"options", "set", "3", "750"},
                          {"wavelength", "320"},
                          {"wavelength", "750"},
                          {"name", std::string(63, 'n')},
                          {"name", ""}};
    for (const Args& args : cases) {
        SCOPED_TRACE(Joined(args));
        const ToolResult result = noMeter.Run(args);
        // Status 1 is what tells a command that got past the argument check from a refusal, which
        // gives 2.
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("no meter found"), std::string::npos) << result.err;
    }
}

#ifdef _WIN32
// The library's full path (a wine drive letter under wine) and its file name.
constexpr const char* kLibraryPathStart = ":\\";
constexpr const char* kLibraryFile = "\\TavrinComm.dll)";
#else
constexpr const char* kLibraryPathStart = "/";
// Unlike the Windows string this has no closing parenthesis, so the check also holds when more
// text follows ".so", such as a version suffix.
constexpr const char* kLibraryFile = "/libTavrinComm.so";
#endif

// Expects two lines, the tool's version and then the library's with the path it was loaded from in
// parentheses. The path differs between machines, so only its start and file name are looked for.
TEST(ToolArguments, VersionNamesTheLibraryInUse)
{
    const ToolResult result = RunTool({"--version"}, kNoDriver);
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    EXPECT_EQ(lines[0], "tavrin 1.0.1.0");
    EXPECT_EQ(lines[1].rfind("TavrinComm 1.0.1.0 (", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(kLibraryPathStart), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(kLibraryFile), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace tavrin::test
