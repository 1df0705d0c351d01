// The trace of a driver backend: one line for each operation that fails, with the backend's
// name, the operation, its status and what the system said; nothing for what succeeds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeFtDriver.h"
#include "fakes/TraceLines.h"
#include "link/driver/TracingDriver.h"

namespace tavrin {
namespace {

// The scripted driver, with something to say about its failures.
class TellingDriver final : public testing::FakeFtDriver {
public:
    std::string LastFailureText() override { return failureText; }
    bool NeedsListingPauses() const override { return false; }

    std::string failureText;
};

class TracingDriverTest : public ::testing::Test {
protected:
    TracingDriverTest()
    {
        auto owned = std::make_unique<TellingDriver>();
        backend = owned.get();
        backend->Plug(testing::FakeAdapter("TV000001"));
        driver = std::make_unique<TracingDriver>(std::move(owned), "fake", trace);
    }

    FT_HANDLE Open()
    {
        FT_HANDLE handle = nullptr;
        char serial[] = "TV000001";
        EXPECT_EQ(driver->FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        return handle;
    }

    testing::TraceLines trace;
    TellingDriver* backend = nullptr;
    std::unique_ptr<TracingDriver> driver;
};

TEST_F(TracingDriverTest, FailuresAreTracedWithTheBackendOperationAndStatus)
{
    const FT_HANDLE handle = Open();
    DWORD rx = 0, tx = 0, event = 0;
    ASSERT_EQ(driver->FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
    EXPECT_TRUE(trace.lines.empty()) << ::testing::PrintToString(trace.lines);

    backend->Fail("FT_GetStatus", 0, 1, FT_IO_ERROR);
    EXPECT_EQ(driver->FT_GetStatus(handle, &rx, &tx, &event), FT_IO_ERROR);
    backend->failureText = "/dev/ttyUSB0: ioctl FIONREAD: Input/output error";
    backend->Fail("FT_SetBaudRate", 0, 1, FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(driver->FT_SetBaudRate(handle, 19200), FT_DEVICE_NOT_OPENED);
    backend->failureText.clear();
    backend->Fail("FT_Purge", 0, 1, 42);
    EXPECT_EQ(driver->FT_Purge(handle, FT_PURGE_RX), 42u);

    EXPECT_EQ(trace.lines,
              (std::vector<std::string>{
                  "fake FT_GetStatus: FT_IO_ERROR",
                  "fake FT_SetBaudRate: FT_DEVICE_NOT_OPENED: /dev/ttyUSB0: ioctl FIONREAD: "
                  "Input/output error",
                  "fake FT_Purge: status 42",
              }));
    EXPECT_EQ(backend->CountOf("FT_SetBaudRate"), 1u);  // each call reached the backend once
}

TEST_F(TracingDriverTest, AsksTheBackendWhetherListingsNeedPauses)
{
    EXPECT_FALSE(driver->NeedsListingPauses());
}

}  // namespace
}  // namespace tavrin
