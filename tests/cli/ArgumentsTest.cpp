// The command line itself: help on every command, and arguments the tool refuses before it
// looks for a meter at all (exit status 2, one line on stderr, nothing on stdout).
#include <gtest/gtest.h>

#include "SimEnvironment.h"

namespace tavrin::test {
namespace {

const std::map<std::string, std::string> kNoDriver = {{"TAVRIN_DRIVER", "none"}};

using Args = std::vector<std::string>;

std::string Joined(const Args& args)
{
    std::string text;
    for (const std::string& arg : args) {
        text += (text.empty() ? "" : " ") + arg;
    }
    return text;
}

TEST(ToolArguments, EveryCommandHasHelp)
{
    const Args commands[] = {{},          {"list"},           {"info"},       {"watch"},
                             {"options"}, {"options", "set"}, {"wavelength"}, {"log"},
                             {"name"},    {"doctor"}};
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

TEST(ToolArguments, RefusedWithOneLineAndStatusTwo)
{
    const RefusedLine cases[] = {
        {{}, "subcommand is required"},
        {{"measure"}, "unknown command 'measure'"},
        {{"options", "set", "0", "450"}, "option number 0 is not 1 to 5"},
        {{"options", "set", "6", "450"}, "option number 6 is not 1 to 5"},
        {{"options", "set", "1", "319"}, "0 (unused) or 320 to 750 nm"},
        {{"options", "set", "1", "751"}, "0 (unused) or 320 to 750 nm"},
        {{"options", "set", "1", "-450"}, "0 (unused) or 320 to 750 nm"},
        {{"options", "set", "1", "four"}, "VALUE"},
        {{"options", "set", "1"}, "VALUE"},
        {{"wavelength", "0"}, "320 to 750 nm"},
        {{"wavelength", "1000"}, "320 to 750 nm"},
        {{"name", std::string(64, 'n')}, "at most 63 characters"},
        {{"name", "two\nlines"}, "control characters"},
        {{"watch", "--interval", "0"}, "--interval"},
        {{"watch", "--count", "0"}, "--count"},
        {{"log", "--count", "--output", "log.csv"}, "excludes"},
        {{"list", "--meter"}, "--meter"},
    };
    for (const RefusedLine& refused : cases) {
        SCOPED_TRACE(Joined(refused.args));
        const ToolResult result = RunTool(refused.args, kNoDriver);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.err.rfind("tavrin: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(refused.message), std::string::npos) << result.err;
    }
}

// Values on the edges of the accepted ranges pass the argument check; with no meter attached
// the command then fails for that reason instead.
TEST(ToolArguments, EdgeValuesAreAccepted)
{
    const SimEnvironment noMeter("meters=0");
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
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("no meter found"), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace tavrin::test
