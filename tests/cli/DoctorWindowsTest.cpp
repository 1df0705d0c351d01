// The doctor on Windows, with the default d2xx backend: whether the driver library loads from
// the program's folder or the system folder, and which adapters it lists. The stand-in driver
// libraries (tests/windows) serve the simulated meters of TAVRIN_SIM.
#include <gtest/gtest.h>

#include <algorithm>

#include "SimEnvironment.h"

namespace tavrin::test {
namespace {

struct DoctorCase {
    const char* name;
    std::string program;
    int status;
    std::vector<std::string> said;  // lines of the report
};

TEST(ToolDoctorWindows, SaysWhetherTheDriverLoadsAndWhichAdaptersItLists)
{
    const std::string folders = TAVRIN_DOCTOR_FOLDERS;
    const DoctorCase cases[] = {
        {"driver beside the program",
         folders + "/driver/tavrin.exe",
         0,
         {"Driver backend: d2xx (the default): the adapter vendor's driver library ftd2xx.dll "
          "from the program's folder or the system folder",
          "  ok: ftd2xx.dll loads and has every operation the library needs",
          "  ok: adapter 0: serial number SIM00001", "  ok: adapter 1: serial number SIM00002",
          "No problem found."}},
        {"driver lacking an operation",
         folders + "/lacking/tavrin.exe",
         1,
         {"  PROBLEM: ftd2xx.dll lacks operations the library needs", "1 problem found."}},
        {"no driver anywhere",
         TAVRIN_TOOL,
         1,
         {"  PROBLEM: ftd2xx.dll does not load (error 126)", "1 problem found."}},
    };
    for (const DoctorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult result = RunProgram(c.program, {"doctor"}, {{"TAVRIN_SIM", "meters=2"}});
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(result.err, "");
        const std::vector<std::string> lines = Lines(result.out);
        for (const std::string& line : c.said) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n"
                                                                                << result.out;
        }
    }
}

// The library finds the meters through the same driver library the doctor checked.
TEST(ToolDoctorWindows, ListAgreesWithTheDoctor)
{
    const ToolResult result = RunProgram(std::string(TAVRIN_DOCTOR_FOLDERS) + "/driver/tavrin.exe",
                                         {"list"}, {{"TAVRIN_SIM", "meters=2"}});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> expected = {"slot,serial_number,name,description,link",
                                               "0,SIM00001,SIM00001,LED Photavo Radiometer,ok",
                                               "1,SIM00002,SIM00002,LED Photavo Radiometer,ok"};
    EXPECT_EQ(Lines(result.out), expected);
}

// Without a driver library that serves, no meter can be found: the commands say why, as the
// doctor does, rather than "no meter found".
TEST(ToolDoctorWindows, ListSaysWhyNoMeterCanBeFound)
{
    const std::string install =
        "install the adapter's driver from its vendor (it puts ftd2xx.dll in the system folder), "
        "or copy ftd2xx.dll beside this program";
    const struct {
        const char* name;
        std::string program;
        std::string said;
    } cases[] = {
        {"no driver anywhere", TAVRIN_TOOL,
         "tavrin: no meter can be found: ftd2xx.dll does not load (error 126); " + install + "\n"},
        {"driver lacking an operation", std::string(TAVRIN_DOCTOR_FOLDERS) + "/lacking/tavrin.exe",
         "tavrin: no meter can be found: ftd2xx.dll lacks operations the library needs; install "
         "the current driver from the adapter's vendor\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult result = RunProgram(c.program, {"list"}, {{"TAVRIN_SIM", "meters=2"}});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.said);
    }
}

}  // namespace
}  // namespace tavrin::test
