// What the tty backend tells the trace: the system call that failed on a port and its errno
// text, which the driver's status alone cannot carry ("not opened" says nothing of why), on
// the line that names the backend, the operation and its status.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeTtySystem.h"
#include "TtyTestHelpers.h"
#include "fakes/TraceLines.h"
#include "link/driver/TracingDriver.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

const FakeAdapter kMeter{.name = "ttyUSB0", .serialNumber = "METER1"};

fs::path Node(const FakeTtySystem& system)
{
    return system.Roots().dev / kMeter.name;
}

TEST(TtyTrace, FailedOpenOfThePortSaysWhy)
{
    struct Case {
        const char* name;
        // Keeps the port from opening; `other` is a second driver of this system.
        std::function<void(FakeTtySystem& system, TtyDriver& other)> arrange;
        std::string traced;  // after "tty FT_SetBaudRate: FT_DEVICE_NOT_OPENED: <node>: "
        bool superuserOpensIt = false;
    };
    const Case cases[] = {
        {"held by another program",
         [](FakeTtySystem&, TtyDriver& other) {
             ASSERT_EQ(other.FT_Purge(OpenBySerial(other, "METER1"), FT_PURGE_RX), FT_OK);
         },
         // The tty's exclusive mode turns away the open of anyone but the superuser, who
         // gets as far as the lock.
         geteuid() == 0 ? "flock: Resource temporarily unavailable"
                        : "open: Device or resource busy"},
        {"not a terminal",
         [](FakeTtySystem& system, TtyDriver&) {
             fs::remove(Node(system));
             fs::create_symlink("/dev/null", Node(system));
         },
         "isatty: Inappropriate ioctl for device"},
        {"no permission",
         [](FakeTtySystem& system, TtyDriver&) {
             fs::permissions(system.SlavePath(kMeter.name), fs::perms::none);
         },
         "open: Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.superuserOpensIt && geteuid() == 0) {
            continue;
        }
        FakeTtySystem system;
        system.Add(kMeter);
        TtyDriver other(system.Roots());
        c.arrange(system, other);
        testing::TraceLines trace;
        TracingDriver driver(std::make_unique<TtyDriver>(system.Roots()), "tty", trace);
        EXPECT_NE(driver.FT_SetBaudRate(OpenBySerial(driver, "METER1"), 19200), FT_OK);
        EXPECT_EQ(trace.lines,
                  (std::vector<std::string>{"tty FT_SetBaudRate: FT_DEVICE_NOT_OPENED: " +
                                            Node(system).string() + ": " + c.traced}));
    }
}

TEST(TtyTrace, SucceedingOperationsTraceNothingAndAFailureWithoutASystemCallItsStatusAlone)
{
    FakeTtySystem system;
    system.Add(kMeter);
    testing::TraceLines trace;
    TracingDriver driver(std::make_unique<TtyDriver>(system.Roots()), "tty", trace);
    const FT_HANDLE handle = OpenBySerial(driver, "METER1");
    ASSERT_EQ(ConfigureLine(driver, handle), FT_OK);
    EXPECT_TRUE(trace.lines.empty()) << ::testing::PrintToString(trace.lines);
    EXPECT_EQ(driver.FT_SetBaudRate(handle, 12345), FT_INVALID_BAUD_RATE);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"tty FT_SetBaudRate: FT_INVALID_BAUD_RATE"}));
}

}  // namespace
}  // namespace tavrin::test
