// Opening, configuring and recovering one meter's link, and the guarded writes.
#include "fakes/MeterFixture.h"

namespace tavrin {
namespace {

using testing::FakeAdapter;
using testing::FakeFtDriver;

class SerialLinkTest : public ::testing::Test {
protected:
    // A record in slot 0 for the adapter, as the scan leaves it before opening.
    CFTDIDevice& NewRecord(FakeAdapter adapter = FakeAdapter{"TV000001"})
    {
        driver.Plug(adapter);
        comm.Devices[0] = new CFTDIDevice();
        CopySerial(adapter.serial);
        comm.Active[0] = 1;
        return *comm.Devices[0];
    }
    void CopySerial(const std::string& serial)
    {
        serial.copy(comm.Devices[0]->SerialNumber, serial.size());
    }

    FakeFtDriver driver;
    CTavrinComm comm{driver, [](uint32_t) {}};
};

TEST_F(SerialLinkTest, EachFailedSetUpStepSetsItsBitAndKeepsTheLinkClosed)
{
    struct Case {
        const char* op;
        uint16_t bit;
        bool handleHeld;
    };
    const Case cases[] = {
        {"FT_OpenEx", link_status::kOpenFailed, false},
        {"FT_EE_Read", link_status::kEepromFailed, true},
        {"FT_SetBaudRate", link_status::kBaudRateFailed, true},
        {"FT_SetDataCharacteristics", link_status::kDataCharacteristicsFailed, true},
        {"FT_SetFlowControl", link_status::kFlowControlFailed, true},
        {"FT_Purge", link_status::kPurgeFailed, true},
        {"FT_SetTimeouts", link_status::kTimeoutsFailed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        FakeFtDriver local;
        CTavrinComm table{local, [](uint32_t) {}};
        local.Plug(FakeAdapter{"TV000001"});
        local.Fail(c.op, 0, 1);
        table.RefreshDevices();
        CFTDIDevice* record = table.Record(0);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->LinkStatus, c.bit);
        EXPECT_EQ(record->LinkOpen, 0);
        EXPECT_EQ(table.IsActive(0), true);  // active, but not polled
        EXPECT_EQ(local.OpenHandleCount(), c.handleHeld ? 1u : 0u);
        EXPECT_EQ(table.ConnectedCount, 0);
    }
}

// The event character and the latency timer only speed replies up: a driver without them, or
// an adapter that refuses them, still carries the meter's traffic.
TEST_F(SerialLinkTest, AChipSettingTheDriverLacksOrRefusesLeavesTheLinkOpen)
{
    for (const char* op : {"FT_SetChars", "FT_SetLatencyTimer"}) {
        for (const FT_STATUS status : {FT_NOT_SUPPORTED, FT_IO_ERROR}) {
            SCOPED_TRACE(std::string(op) + " " + std::to_string(status));
            FakeFtDriver local;
            CTavrinComm table{local, [](uint32_t) {}};
            local.Plug(FakeAdapter{"TV000001"});
            local.Fail(op, 0, -1, status);
            table.RefreshDevices();
            const CFTDIDevice* record = table.Record(0);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->LinkStatus, 0);
            EXPECT_EQ(record->LinkOpen, 1);
            EXPECT_EQ(local.CountOf("FT_Purge"), 1u);
            EXPECT_EQ(local.CountOf("FT_SetTimeouts"), 1u);
            EXPECT_EQ(table.ConnectedCount, 1);
        }
    }
}

TEST_F(SerialLinkTest, OpenGuardClosesTheStaleHandleBeforeOpeningAgain)
{
    CFTDIDevice& record = NewRecord();
    driver.Fail("FT_SetBaudRate", 0, 1);
    EXPECT_EQ(comm.OpenDevice(0), 0);
    ASSERT_EQ(driver.OpenHandleCount(), 1u);

    EXPECT_EQ(comm.WriteText(0, "Sta?40\r"), 1);  // the open guard opens it for real
    EXPECT_EQ(record.LinkOpen, 1);
    // The open that succeeded disproves the earlier failure: no recovery blocks traffic.
    EXPECT_EQ(record.LinkStatus & link_status::kNeedsRecovery, 0);
    EXPECT_EQ(driver.CountOf("FT_Close"), 1u);
    EXPECT_EQ(driver.OpenHandleCount(), 1u);
}

TEST_F(SerialLinkTest, RecoveryClearsItsBitsAndTheNextStatusQueryGoesStraightOn)
{
    CFTDIDevice& record = NewRecord();
    driver.Fail("FT_OpenEx", 0, 1);
    comm.OpenDevice(0);
    record.LinkStatus |= link_status::kBaudRateFailed | link_status::kDataCharacteristicsFailed |
                         link_status::kFlowControlFailed | link_status::kPurgeFailed |
                         link_status::kAdapterRejected | link_status::kWriteFailed;

    comm.CheckRxQueue(0);                                     // the recovery guard runs first
    EXPECT_EQ(record.LinkStatus, link_status::kWriteFailed);  // only recovered bits cleared
    EXPECT_EQ(record.LinkOpen, 0);                            // recovery never sets it

    driver.calls.clear();
    driver.adapters[0].rx = "abc";
    EXPECT_EQ(comm.CheckRxQueue(0), 1);
    ASSERT_EQ(driver.calls.size(), 1u);
    EXPECT_EQ(driver.calls[0].op, "FT_GetStatus");
}

TEST_F(SerialLinkTest, RecoveryBringsBackMeterAdaptersOnly)
{
    FakeAdapter service{"TV000002"};
    service.productId = 0x6001;
    CFTDIDevice& record = NewRecord(service);
    comm.ProgramMode = 1;
    driver.Fail("FT_OpenEx", 0, 1);
    comm.OpenDevice(0);

    EXPECT_EQ(comm.RecoverDevice(0), 0);
    EXPECT_EQ(record.LinkStatus & link_status::kOpenFailed, 0);
    EXPECT_EQ(record.Present, 1);
    // Only a fresh open, through the open guard, configures it.
    EXPECT_EQ(comm.WriteBytes(0, reinterpret_cast<const uint8_t*>("x"), 1), 1);
    EXPECT_EQ(record.LinkOpen, 1);
}

TEST_F(SerialLinkTest, ReopenDropsTheDeadLinkAndReachesTheAdapterWhereverItIsNow)
{
    CFTDIDevice& record = NewRecord();
    ASSERT_EQ(comm.OpenDevice(0), 1);
    const FT_HANDLE dead = record.Handle;
    record.PendingCode = response::Temperature;  // a reply was awaited when the adapter went
    record.LineIndex = 5;
    driver.Pull(0);

    // Not back yet: the dead handle is closed all the same, and the open failure recorded.
    EXPECT_EQ(comm.ReopenDevice(0), 0);
    ASSERT_EQ(driver.CountOf("FT_Close"), 1u);
    EXPECT_EQ(driver.CallsOf("FT_Close")[0].handle, dead);
    EXPECT_EQ(record.Handle, nullptr);
    EXPECT_EQ(record.LinkOpen, 0);
    EXPECT_EQ(record.LinkStatus, link_status::kOpenFailed);

    driver.PlugBack(0);  // on another port
    EXPECT_EQ(comm.ReopenDevice(0), 1);
    EXPECT_EQ(record.LinkOpen, 1);
    EXPECT_EQ(record.LinkStatus, 0);
    EXPECT_EQ(record.PendingCode, response::None);
    EXPECT_EQ(record.LineIndex, 0);
    EXPECT_EQ(comm.WriteText(0, "Sta?40\r"), 1);
    EXPECT_EQ(driver.adapters[0].written, (std::vector<std::string>{"Sta?40\r"}));
    EXPECT_EQ(driver.OpenHandleCount(), 1u);
}

TEST_F(SerialLinkTest, WritesAreLimitedTo254Bytes)
{
    NewRecord();
    comm.OpenDevice(0);
    EXPECT_EQ(comm.WriteText(0, std::string(254, 'a')), 1);
    EXPECT_EQ(comm.WriteText(0, std::string(255, 'a')), 0);
    const std::string long_bytes(255, 'b');
    EXPECT_EQ(comm.WriteBytes(0, reinterpret_cast<const uint8_t*>(long_bytes.data()), 255), 0);
    EXPECT_EQ(driver.CountOf("FT_Write"), 1u);
}

TEST_F(SerialLinkTest, WriteFailureSetsItsBit)
{
    CFTDIDevice& record = NewRecord();
    comm.OpenDevice(0);
    driver.Fail("FT_Write", 0, 1);
    EXPECT_EQ(comm.WriteText(0, "Sta?40\r"), 0);
    EXPECT_NE(record.LinkStatus & link_status::kWriteFailed, 0);
}

}  // namespace
}  // namespace tavrin
