// The data log downloaded by "tavrin log" is the emulated meter's log, reading for reading.
// The expected log comes from an emulator built from the same TAVRIN_SIM text: the noise seed
// fixes every reading's value.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "sim/bus/SimConfig.h"
#include "SimEnvironment.h"
#include "sim/MeterEmulator.h"

namespace tavrin::test {
namespace {

// Compares what "tavrin log" writes with a log computed inside the test. SimEnvironment runs the
// tool on a simulated meter, EmulatorLog builds a meter from the same seed and log settings, and
// ExpectLogMatches goes through the CSV against it. The settings on both sides must stay equal, or
// the readings differ. The remaining tests cover the count, an empty log and a file that cannot be
// written.
constexpr const char* kLogOf250 = "seed=7;log=250";

// Unpacks a 16-bit date: the low five bits are the day, the next four the month, the upper seven
// the years since 2000. For 12901 that is 25, 3 and 5, giving "2025-03-05".
std::string DateText(uint16_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", 2000u + (code >> 9), (code >> 5) & 0x0Fu,
                  code & 0x1Fu);
    return text;
}

// Uses the first adapter of the parsed text; at(0) throws if there is none. The log is returned by
// value because the emulator ends with this call.
std::vector<sim::StoredReading> EmulatorLog(const std::string& simText)
{
    const sim::BusConfig config = sim::ParseSimConfig(simText);
    sim::MeterEmulator meter(config.adapters.at(0).meter);
    return meter.State().dataLog;
}

void ExpectLogMatches(const std::string& csv, const std::vector<sim::StoredReading>& log)
{
    const std::vector<std::string> lines = Lines(csv);
    // One line more than the readings, for the header. It must be fatal, since the loop indexes
    // lines[k + 1].
    ASSERT_EQ(lines.size(), log.size() + 1);
    EXPECT_EQ(lines[0], "reading,wavelength_nm,date,power_W,irradiance_W_per_cm2,channel");
    for (std::size_t k = 0; k < log.size(); ++k) {
        SCOPED_TRACE("row " + std::to_string(k + 1) + ": " + lines[k + 1]);
        std::istringstream row(lines[k + 1]);
        std::string number, wavelength, date, power, irradiance, channel;
        // The fields are read in the header's order, so a new column has to be added in both
        // places.
        std::getline(row, number, ',');
        std::getline(row, wavelength, ',');
        std::getline(row, date, ',');
        std::getline(row, power, ',');
        std::getline(row, irradiance, ',');
        std::getline(row, channel, ',');
        const sim::StoredReading& expected = log[k];
        EXPECT_EQ(number, std::to_string(expected.number));
        EXPECT_EQ(wavelength, std::to_string(expected.wavelength));
        EXPECT_EQ(date, DateText(expected.packedDate));
        // Written with nine significant digits, a single reads back bit for bit.
        EXPECT_EQ(std::strtof(power.c_str(), nullptr), expected.power);
        EXPECT_EQ(std::strtof(irradiance.c_str(), nullptr), expected.irradiance);
        EXPECT_EQ(channel, std::to_string(expected.channel));
    }
}

TEST(ToolLog, CountOnly)
{
    const SimEnvironment sim(kLogOf250);
    const ToolResult result = sim.Run({"log", "--count"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "250\n");
}

TEST(ToolLog, DownloadToStdoutMatchesTheMetersLog)
{
    const SimEnvironment sim(kLogOf250);
    const ToolResult result = sim.Run({"log"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");  // no progress bar when stderr is no terminal
    // The std::string is needed because two character pointers cannot be added.
    ExpectLogMatches(result.out, EmulatorLog("pace=off;" + std::string(kLogOf250)));
}

TEST(ToolLog, DownloadToFileAndAnEmptyLog)
{
    const SimEnvironment sim("seed=3;log=4");
    TempDir folder;
    const std::string file = (folder.Path() / "log.csv").string();
    const ToolResult result = sim.Run({"log", "--output", file});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    std::ifstream in(file);
    std::stringstream written;
    // Copies the whole file, line ends included. A missing file leaves the text empty, and the
    // line count then fails.
    written << in.rdbuf();
    ExpectLogMatches(written.str(), EmulatorLog("pace=off;seed=3;log=4"));

    // An empty log is a success that still writes the header.
    const SimEnvironment empty("log=0");
    const ToolResult none = empty.Run({"log"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "reading,wavelength_nm,date,power_W,irradiance_W_per_cm2,channel\n");
}

// The tool takes replies as they come unless the user chose the documented waits, which give
// the same log.
TEST(ToolLog, DocumentedTimingChosenByTheUserGivesTheSameLog)
{
    const SimEnvironment sim("seed=3;log=4");
    std::map<std::string, std::string> vars = sim.Vars();
    vars["TAVRIN_TIMING"] = "documented";
    const ToolResult result = RunTool({"log"}, vars);
    EXPECT_EQ(result.status, 0) << result.err;
    ExpectLogMatches(result.out, EmulatorLog("pace=off;seed=3;log=4"));
}

TEST(ToolLog, UnwritableFileIsAnError)
{
    const SimEnvironment sim;
    const ToolResult result = sim.Run({"log", "--output", "/nonexistent-folder/log.csv"});
    // Status 1 and not 2: the arguments are well formed, and the failure comes from the system,
    // whose reason ends the message.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "tavrin: cannot write /nonexistent-folder/log.csv: No such file or directory\n");
}

}  // namespace
}  // namespace tavrin::test
