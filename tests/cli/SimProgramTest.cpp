// The simulator program's own command line, and the tool against its meters: the tty backend
// over pseudo-terminals, with meters that outlive each run of the tool, as real ones do.
#include <gtest/gtest.h>

#include <thread>

#include "SimProgram.h"

namespace tavrin::test {
namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(SimulatorProgramCommandLine, CommandLineItDoesNotTakeGetsTheUsageAndStatusTwo)
{
    const std::vector<std::vector<std::string>> refused = {
        {"garbage"}, {"meters=2;colour=red"}, {"meters=99"}, {"-x"}, {"meters=1", "more"}};
    for (const auto& args : refused) {
        SCOPED_TRACE(args.front());
        const ToolResult result = RunProgram(TAVRIN_SIM_PROGRAM, args, {});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("tavrin-sim: ", 0), 0u) << result.err;
        EXPECT_TRUE(Has(result.err, "\nusage: tavrin-sim [CONFIG]\n")) << result.err;
    }
    const ToolResult help = RunProgram(TAVRIN_SIM_PROGRAM, {"--help"}, {});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: tavrin-sim [CONFIG]\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
}

TEST(SimulatorProgramCommandLine, PrintsAShellCommandAndNamesAnUnknownConsoleCommand)
{
    const ToolResult result = RunProgram(TAVRIN_SIM_PROGRAM, {"meters=2"}, {}, "frob\nquit\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(Lines(result.out).at(0).rfind("export TAVRIN_DRIVER=tty TAVRIN_SYSFS_ROOT=", 0), 0u)
        << result.out;
    EXPECT_TRUE(Has(result.err, "unknown command 'frob'; commands: list | pull N")) << result.err;
    EXPECT_FALSE(Has(result.err, "which meter?")) << result.err;
}

// The doctor looks where the library looks: the meters that list shows are the adapters the
// doctor finds ready.
TEST(ToolOnTheSimulatorProgram, DoctorAgreesWithList)
{
    const SimProgram sim("meters=2");
    ASSERT_TRUE(sim.Started());
    const ToolResult list = sim.Run({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(Lines(list.out),
              (std::vector<std::string>{"slot,serial_number,name,description,link",
                                        "0,SIM00001,SIM00001,LED Photavo Radiometer,ok",
                                        "1,SIM00002,SIM00002,LED Photavo Radiometer,ok"}));

    const ToolResult doctor = sim.Run({"doctor"});
    EXPECT_EQ(doctor.status, 0) << doctor.out;
    EXPECT_EQ(doctor.err, "");
    for (const char* part : {"Driver backend: tty (TAVRIN_DRIVER=tty)",
                             "Adapter 0403:b89c at USB 1-1, serial number SIM00001, tty ttyUSB0",
                             "dev/ttyUSB0 is ready",
                             "Adapter 0403:b89c at USB 1-2, serial number SIM00002, tty ttyUSB1",
                             "dev/ttyUSB1 is ready", "No problem found."}) {
        EXPECT_TRUE(Has(doctor.out, part)) << part << "\n" << doctor.out;
    }
}

bool Holds(pid_t pid, const std::string& port)
{
    std::error_code error;
    for (auto fd =
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && fd != std::filesystem::directory_iterator(); fd.increment(error)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd->path(), linkError) == port) {
            return true;
        }
    }
    return false;
}

// The library of a running tool holds every meter's port; a second tool is told which program
// has the meter, at once, instead of waiting for an answer that cannot come.
TEST(ToolOnTheSimulatorProgram, MeterHeldByAnotherProgramIsNamedWithIt)
{
    const SimProgram sim("meters=2");
    ASSERT_TRUE(sim.Started());
    const BackgroundProgram watch(TAVRIN_TOOL, {"-m", "0", "watch", "--interval", "0.5"},
                                  sim.Vars());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Holds(watch.Pid(), sim.Port("ttyUSB1")) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(Holds(watch.Pid(), sim.Port("ttyUSB1")));
    const std::string holder = "tavrin (" + std::to_string(watch.Pid()) + ")";

    const ToolResult info = sim.Run({"-m", "1", "info"});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.out, "");
    EXPECT_EQ(info.err, "tavrin: meter SIM00002 is in use by " + holder +
                            "; its port serves one program at a time\n");

    const ToolResult list = sim.Run({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(Lines(list.out),
              (std::vector<std::string>{
                  "slot,serial_number,name,description,link",
                  "0,SIM00001,SIM00001,LED Photavo Radiometer,in use by " + holder,
                  "1,SIM00002,SIM00002,LED Photavo Radiometer,in use by " + holder}));
}

}  // namespace
}  // namespace tavrin::test
