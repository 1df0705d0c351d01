// The simulator program's own command line, and the tool against its meters: the tty backend
// over pseudo-terminals, with meters that outlive each run of the tool, as real ones do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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

// The meter is pulled during a watch and plugged in again two seconds later: watch writes no
// row for the samples it did not get (never the new record's zeros), says on stderr when the
// meter went away and came back, and keeps its clock, a row at each sample time it wrote
// (never the missed ones late in a burst). In the documented timing and in the fast one.
class WatchAcrossAPull : public testing::TestWithParam<const char*> {};

TEST_P(WatchAcrossAPull, NoMadeUpRowAndTheClockHolds)
{
    using namespace std::chrono_literals;
    SimProgram sim("meters=1");
    ASSERT_TRUE(sim.Started());
    std::map<std::string, std::string> vars = sim.Vars();
    vars["TAVRIN_TIMING"] = GetParam();
    constexpr double kInterval = 0.5;
    ToolResult watch;
    std::thread run([&] {
        watch = RunTool({"-m", "0", "watch", "--interval", "0.5", "--duration", "9"}, vars);
    });
    std::this_thread::sleep_for(3s);
    sim.Command("pull 1");
    std::this_thread::sleep_for(2s);
    sim.Command("plug 1");
    run.join();

    EXPECT_EQ(watch.status, 0) << watch.err;
    const std::vector<std::string> rows = Lines(watch.out);
    ASSERT_GE(rows.size(), 2u) << watch.out;
    EXPECT_EQ(
        rows[0],
        "time_s,power_W,irradiance_W_per_cm2,temperature_C,time_utc,serial,name,wavelength_nm");
    std::vector<long> slots;  // the sample time of each row, in intervals from the start
    for (std::size_t k = 1; k < rows.size(); ++k) {
        SCOPED_TRACE(rows[k]);
        double time = 0, power = 0, irradiance = 0, temperature = 0;
        ASSERT_EQ(std::sscanf(rows[k].c_str(), "%lf,%lf,%lf,%lf", &time, &power, &irradiance,
                              &temperature),
                  4);
        // A measurement of the simulated LED and head, never a record's default.
        EXPECT_NEAR(power, 0.85, 0.05);
        EXPECT_NEAR(irradiance, 0.85, 0.05);
        EXPECT_NEAR(temperature, 24.0, 2.0);
        // Each row at its own sample time, a little after it at most.
        const long slot = std::lround(std::floor(time / kInterval));
        EXPECT_LE(time - slot * kInterval, 0.3);
        if (!slots.empty()) {
            EXPECT_GT(slot, slots.back()) << "two rows for one sample time";
        }
        slots.push_back(slot);
    }
    // Rows before the pull and after the plug, and a gap for the samples in between.
    ASSERT_FALSE(slots.empty());
    EXPECT_LT(static_cast<long>(slots.size()), slots.back() - slots.front() + 1) << watch.out;
    EXPECT_GE(slots.back(), 12) << watch.out;
    const std::vector<std::string> said = Lines(watch.err);
    ASSERT_EQ(said.size(), 2u) << watch.err;
    EXPECT_EQ(said[0].rfind("tavrin: watch: meter SIM00001 went away at ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("(unplugged); waiting for it to come back"), std::string::npos)
        << said[0];
    EXPECT_EQ(said[1].rfind("tavrin: watch: meter SIM00001 came back at ", 0), 0u) << said[1];
}

INSTANTIATE_TEST_SUITE_P(Timings, WatchAcrossAPull, testing::Values("documented", "fast"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tavrin::test
