// Every command that talks to a meter, with none attached, or with a driver backend the
// library does not have: one clear line and status 1.
#include <gtest/gtest.h>

#include "SimEnvironment.h"

namespace tavrin::test {
namespace {

// The backends the library has, the system's own first.
#ifdef _WIN32
constexpr const char* kDriverNames = "d2xx (the default), sim";
#else
constexpr const char* kDriverNames = "tty (the default), sim";
#endif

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
    const SimEnvironment noSimMeter("meters=0");
    const std::map<std::string, std::string> unknownDriver = {{"TAVRIN_DRIVER", "none"}};
    struct Case {
        const std::map<std::string, std::string>* env;
        std::string said;
    };
    for (const auto& args : commands) {
        for (const Case& c :
             {Case{&noSimMeter.Vars(), "tavrin: no meter found (is it plugged in"},
              Case{&unknownDriver, std::string("tavrin: TAVRIN_DRIVER=none names no driver "
                                               "backend; the known ones are ") +
                                       kDriverNames}}) {
            SCOPED_TRACE(args.front() + " with TAVRIN_DRIVER=" + c.env->at("TAVRIN_DRIVER"));
            const ToolResult result = RunTool(args, *c.env);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
            EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        }
    }
}

// The file of "log -o" is checked before the meter is looked for, with the system's reason; a
// file the check made is not left behind when the meter then is not there.
TEST(ToolWithoutMeter, LogFileIsCheckedFirst)
{
    const ToolResult noFolder =
        RunTool({"log", "-o", "/nonexistent/x.csv"}, {{"TAVRIN_DRIVER", "none"}});
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_EQ(noFolder.err, "tavrin: cannot write /nonexistent/x.csv: No such file or directory\n");

    const SimEnvironment noSimMeter("meters=0");
    const TempDir folder;
    const std::string file = (folder.Path() / "log.csv").string();
    const ToolResult noMeter = noSimMeter.Run({"log", "-o", file});
    EXPECT_EQ(noMeter.status, 1);
    EXPECT_NE(noMeter.err.find("no meter found"), std::string::npos) << noMeter.err;
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace tavrin::test
