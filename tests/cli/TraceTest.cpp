// TAVRIN_TRACE=1 on a command: the frames and replies of its exchanges on stderr, and its
// output unchanged.
#include <gtest/gtest.h>

#include "SimEnvironment.h"
#include "link/ResponseCode.h"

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
    const auto forCode = [](ResponseCode code) { return "\" for code " + std::to_string(code); };
    for (const std::string& part :
         {std::string("slot 0 SIM00001: adapter taken in"),
          std::string("slot 0 SIM00001: wrote \"Who?"),
          std::string("slot 0 SIM00001: received \"Who=QX7300 Meter v1.25"),
          forCode(response::Identity), std::string("slot 0 SIM00001: wrote \"S/N?"),
          forCode(response::SerialNumber), std::string("slot 0 SIM00001: wrote \"SHS?"),
          forCode(response::HeadSerialNumber), std::string("slot 0 SIM00001: wrote \"Cal?"),
          forCode(response::CalDueDate)}) {
        EXPECT_NE(traced.err.find(part), std::string::npos) << part << "\n" << traced.err;
    }
}

}  // namespace
}  // namespace tavrin::test
