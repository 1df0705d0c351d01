// TAVRIN_TRACE=1 on a command: the frames and replies of its exchanges on stderr, and its
// output unchanged.
#include <gtest/gtest.h>

#include "SimEnvironment.h"

namespace tavrin::test {
namespace {

TEST(ToolTrace, InfoShowsTheFramesAndRepliesOfItsCommands)
{
    const SimEnvironment sim;
    std::map<std::string, std::string> vars = sim.Vars();
    const ToolResult plain = RunTool({"info"}, vars);
    vars["TAVRIN_TRACE"] = "1";
    const ToolResult traced = RunTool({"info"}, vars);
    ASSERT_EQ(traced.status, 0) << traced.err;
    EXPECT_EQ(traced.out, plain.out);

    const std::vector<std::string> lines = Lines(traced.err);
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.starts_with("tavrin ")) << line;
    }
    // The meter taken in, then each command of the command written and answered.
    for (const char* part :
         {"slot 0 SIM00001: adapter taken in", "slot 0 SIM00001: wrote \"Who?",
          "slot 0 SIM00001: received \"Who=QX7300 Meter v1.25", "\" for code 21",
          "slot 0 SIM00001: wrote \"S/N?", "\" for code 16", "slot 0 SIM00001: wrote \"SHS?",
          "\" for code 50", "slot 0 SIM00001: wrote \"Cal?", "\" for code 17"}) {
        EXPECT_NE(traced.err.find(part), std::string::npos) << part << "\n" << traced.err;
    }
}

}  // namespace
}  // namespace tavrin::test
