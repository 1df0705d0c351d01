// Ctrl+C on a running "watch" or "log": the command finishes the row it is at and ends, with
// every row it wrote whole. watch ends as when its count is reached (status 0); log says how
// far it got (status 1), since the file then holds only part of the meter's log.
#include <gtest/gtest.h>

#include <algorithm>

#include "SimEnvironment.h"

namespace tavrin::test {
namespace {

using namespace std::chrono_literals;

std::size_t FieldCount(const std::string& row)
{
    return static_cast<std::size_t>(std::count(row.begin(), row.end(), ',')) + 1;
}

// Interrupts the program once it has written its header and `rows` rows; then it must end
// within a few seconds, leaving only whole rows of the header's width. Returns its status.
int InterruptAfterRows(BackgroundProgram& program, const std::string& header, int rows)
{
    const std::optional<std::string> first = program.ReadLine(20s);
    EXPECT_EQ(first, header);
    for (int k = 0; k < rows; ++k) {
        const std::optional<std::string> row = program.ReadLine(20s);
        if (!row) {
            ADD_FAILURE() << "row " << k + 1 << " did not come";
            return -1;
        }
    }
    program.Interrupt();
    const std::optional<int> status = program.WaitForExit(20s);
    if (!status) {
        ADD_FAILURE() << "still running after Ctrl+C";
        return -1;
    }
    while (const std::optional<std::string> row = program.ReadLine(1s)) {
        EXPECT_EQ(FieldCount(*row), FieldCount(header)) << *row;
    }
    return *status;
}

TEST(ToolInterrupt, CtrlCEndsWatchAfterAWholeRow)
{
    const SimEnvironment sim;
    BackgroundProgram watch(TAVRIN_TOOL, {"watch", "--interval", "0.1"}, sim.Vars());
    EXPECT_EQ(
        InterruptAfterRows(
            watch,
            "time_s,power_W,irradiance_W_per_cm2,temperature_C,time_utc,serial,name,wavelength_nm",
            2),
        0);
}

// Readings with the documented waits, so that Ctrl+C comes long before the log's end.
TEST(ToolInterrupt, CtrlCEndsLogAfterAWholeReading)
{
    const SimEnvironment sim("log=500");
    std::map<std::string, std::string> vars = sim.Vars();
    vars["TAVRIN_TIMING"] = "documented";
    BackgroundProgram log(TAVRIN_TOOL, {"log"}, vars);
    EXPECT_EQ(InterruptAfterRows(
                  log, "reading,wavelength_nm,date,power_W,irradiance_W_per_cm2,channel", 3),
              1);
}

}  // namespace
}  // namespace tavrin::test
