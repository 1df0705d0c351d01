// Every command that talks to a meter, with none attached: one clear line and status 1.
#include <gtest/gtest.h>

#include "SimEnvironment.h"

namespace tavrin::test {
namespace {

TEST(ToolWithoutMeter, EveryMeterCommandSaysSoAndFails)
{
    const std::vector<std::vector<std::string>> commands = {{"list"},
                                                            {"info"},
                                                            {"watch", "--count", "1"},
                                                            {"options"},
                                                            {"options", "set", "1", "450"},
                                                            {"wavelength"},
                                                            {"wavelength", "450"},
                                                            {"log"},
                                                            {"log", "--count"},
                                                            {"name"},
                                                            {"name", "Bench"},
                                                            {"--meter", "SIM00001", "info"}};
    // No simulated meter, and a driver name that no backend answers to.
    const SimEnvironment noSimMeter("meters=0");
    const std::map<std::string, std::string> unknownDriver = {{"TAVRIN_DRIVER", "none"}};
    for (const auto& args : commands) {
        for (const auto* env : {&noSimMeter.Vars(), &unknownDriver}) {
            SCOPED_TRACE(args.front() + " with TAVRIN_DRIVER=" + env->at("TAVRIN_DRIVER"));
            const ToolResult result = RunTool(args, *env);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
            EXPECT_NE(result.err.find("tavrin: no meter found"), std::string::npos) << result.err;
        }
    }
}

}  // namespace
}  // namespace tavrin::test
