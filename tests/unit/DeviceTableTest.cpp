// The table of meters over the scripted driver: scan, activation, pruning and unload.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "fakes/FakeFtDriver.h"
#include "fakes/ListingHookDriver.h"
#include "link/CTavrinComm.h"
#include "link/DeviceTableExports.h"

namespace tavrin {
namespace {

using testing::FakeAdapter;
using testing::FakeFtDriver;

// A table of meters over a scripted driver. Pauses are noted instead of slept, so the tests run at
// once and can check each wait by its length in milliseconds.
class DeviceTableTest : public ::testing::Test {
protected:
    // Declared before comm on purpose: members are destroyed in reverse order, and comm still
    // closes its handles through the driver, so the driver must outlive it.
    FakeFtDriver driver;
    std::vector<uint32_t> pauses;
    std::unique_ptr<CTavrinComm> comm =
        std::make_unique<CTavrinComm>(driver, [this](uint32_t ms) { pauses.push_back(ms); });

    // Returns the fake's number for the adapter, which Pull takes to remove it again.
    size_t PlugMeter(const std::string& serial) { return driver.Plug(FakeAdapter{serial}); }
};

TEST_F(DeviceTableTest, NoAdapterChangesNothing)
{
    // With a count of 0 there is nothing to list, so the cycle also takes no pause.
    comm->RefreshDevices();
    EXPECT_EQ(table::GetNumDevicesConnected(*comm), 0);
    for (uint16_t i = 0; i < kSlotCount; ++i) {
        ASSERT_EQ(table::DeviceActive(*comm, i), 0) << i;
    }
    EXPECT_TRUE(pauses.empty());
}

TEST_F(DeviceTableTest, PluggedMeterIsOpenedConfiguredAndActivatedInOneCycle)
{
    // Plugging only changes what the driver will list. The record appears in the RefreshDevices
    // that follows, which opens, configures and activates the meter in a single call.
    PlugMeter("TV000001");
    comm->RefreshDevices();

    EXPECT_EQ(pauses, (std::vector<uint32_t>{250, 250}));  // two listing indices per adapter
    ASSERT_NE(comm->Record(0), nullptr);
    EXPECT_STREQ(comm->Record(0)->SerialNumber, "TV000001");
    EXPECT_EQ(comm->Record(0)->LinkOpen, 1);
    EXPECT_EQ(table::DeviceActive(*comm, 0), 1);
    EXPECT_EQ(table::GetNumDevicesConnected(*comm), 1);

    ASSERT_EQ(driver.CountOf("FT_SetBaudRate"), 1u);
    EXPECT_EQ(driver.CallsOf("FT_SetBaudRate")[0].args, (std::vector<uint64_t>{19200}));
    EXPECT_EQ(driver.CallsOf("FT_SetDataCharacteristics")[0].args,
              (std::vector<uint64_t>{8, 0, 0}));
    EXPECT_EQ(driver.CallsOf("FT_SetFlowControl")[0].args, (std::vector<uint64_t>{0, 0, 0}));
    EXPECT_EQ(driver.CallsOf("FT_Purge")[0].args, (std::vector<uint64_t>{3}));
    EXPECT_EQ(driver.CallsOf("FT_SetTimeouts")[0].args, (std::vector<uint64_t>{1000, 250}));
    // The chip hands a reply on as soon as its carriage return arrives, and anything else
    // after 2 ms; set before the purge, which drops what the chip held before.
    EXPECT_EQ(driver.CallsOf("FT_SetChars")[0].args, (std::vector<uint64_t>{'\r', 1, 0, 0}));
    EXPECT_EQ(driver.CallsOf("FT_SetLatencyTimer")[0].args, (std::vector<uint64_t>{2}));

    // An unchanged count is not listed again.
    pauses.clear();
    // Neither a pause nor a second open may follow, as the adapter count is still 1.
    comm->RefreshDevices();
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(driver.CountOf("FT_OpenEx"), 1u);
}

// The fast timing leaves out the listing pauses only where the driver needs none to settle.
struct ListingPauses {
    // Also becomes the suffix of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    TimingMode timing;
    bool driverNeedsPauses;
    // The pauses of one scan with one adapter, in order; empty where none may be taken.
    std::vector<uint32_t> expected;
};

void PrintTo(const ListingPauses& row, std::ostream* out)
{
    *out << row.name;
}

class ListingPauseTest : public ::testing::TestWithParam<ListingPauses> {};

TEST_P(ListingPauseTest, GrowthPassPausesUnlessTheFastTimingMaySkipIt)
{
    // The fake holds the adapters and the hook driver stands in front of it, adding the
    // needsListingPauses answer. Both that flag and Timing must be set before the first
    // RefreshDevices, the only scan the test runs.
    FakeFtDriver fake;
    testing::ListingHookDriver driver{fake};
    driver.needsListingPauses = GetParam().driverNeedsPauses;
    std::vector<uint32_t> pauses;
    CTavrinComm comm{driver, [&](uint32_t ms) { pauses.push_back(ms); }};
    comm.Timing = GetParam().timing;
    fake.Plug(FakeAdapter{"TV000001"});

    comm.RefreshDevices();

    EXPECT_EQ(pauses, GetParam().expected);
    // Checked for every row, as leaving out the pauses must not change which meters are found.
    EXPECT_EQ(table::DeviceActive(comm, 0), 1);
    EXPECT_EQ(table::GetNumDevicesConnected(comm), 1);
}

// Only the last row expects no pauses: it takes both the fast timing and a driver that needs none.
// Either condition alone keeps the two waits of 250 ms.
INSTANTIATE_TEST_SUITE_P(
    Timings, ListingPauseTest,
    ::testing::Values(
        ListingPauses{"Documented", TimingMode::Documented, true, {250, 250}},
        ListingPauses{
            "DocumentedOverADriverThatNeedsNone", TimingMode::Documented, false, {250, 250}},
        ListingPauses{"FastOverADriverThatNeedsThem", TimingMode::Fast, true, {250, 250}},
        ListingPauses{"FastOverADriverThatNeedsNone", TimingMode::Fast, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The growing count makes the table list all adapters anew, so the first serial number turns up a
// second time and must be recognised. Two opens in total, not three, show that the known meter was
// left alone.
TEST_F(DeviceTableTest, SecondAdapterGetsOneRecordAndTheFirstNoDuplicate)
{
    PlugMeter("TV000001");
    comm->RefreshDevices();
    PlugMeter("TV000002");  // the driver lists the first adapter at index 0 again
    comm->RefreshDevices();

    EXPECT_STREQ(comm->Record(0)->SerialNumber, "TV000001");
    ASSERT_NE(comm->Record(1), nullptr);
    EXPECT_STREQ(comm->Record(1)->SerialNumber, "TV000002");
    EXPECT_EQ(comm->Record(2), nullptr);
    EXPECT_EQ(driver.CountOf("FT_OpenEx"), 2u);
    EXPECT_EQ(table::GetNumDevicesConnected(*comm), 2);
}

TEST_F(DeviceTableTest, PulledAdapterIsMarkedClosedAndPrunedInOneCycle)
{
    PlugMeter("TV000001");
    const size_t second = PlugMeter("TV000002");
    comm->RefreshDevices();
    ASSERT_EQ(table::GetNumDevicesConnected(*comm), 2);
    // Kept now because the record, and the handle in it, is gone after the next cycle.
    FT_HANDLE handle = comm->Record(1)->Handle;

    driver.Pull(second);
    comm->RefreshDevices();

    EXPECT_EQ(comm->Record(1), nullptr);
    EXPECT_EQ(table::DeviceActive(*comm, 1), 0);
    EXPECT_EQ(table::DeviceActive(*comm, 0), 1);
    EXPECT_EQ(table::GetNumDevicesConnected(*comm), 1);
    // Exactly one close, and on the pulled adapter's handle: the meter in slot 0 must keep its
    // link, and it keeps its slot number too.
    auto closes = driver.CallsOf("FT_Close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].handle, handle);
}

// One adapter's ids, the program mode it is met in, and whether the table should keep it.
struct AdapterIds {
    uint16_t vendor;
    uint16_t product;
    int32_t programMode;
    bool accepted;
};

// Names a failing row by its fields; the default printer would dump the struct's bytes,
// padding and all, which valgrind rightly reports as uninitialised.
void PrintTo(const AdapterIds& ids, std::ostream* out)
{
    *out << std::hex << "vendor " << ids.vendor << " product " << ids.product << std::dec
         << " program mode " << ids.programMode << (ids.accepted ? " accepted" : " rejected");
}

class AdapterAcceptance : public DeviceTableTest,
                          public ::testing::WithParamInterface<AdapterIds> {};

TEST_P(AdapterAcceptance, OnlyMeterAdaptersAreConfigured)
{
    const AdapterIds ids = GetParam();
    FakeAdapter adapter{"TV000009"};
    adapter.vendorId = ids.vendor;
    adapter.productId = ids.product;
    driver.Plug(adapter);
    // Must come before the scan, since the mode decides whether the adapter is kept when it is
    // first opened.
    table::SetProgramMode(*comm, ids.programMode);

    comm->RefreshDevices();

    if (ids.accepted) {
        ASSERT_NE(comm->Record(0), nullptr);
        EXPECT_EQ(comm->Record(0)->LinkOpen, 1);
        EXPECT_EQ(table::GetNumDevicesConnected(*comm), 1);
    } else {
        // Opened, rejected, closed once and pruned within the same cycle; not looked at again.
        EXPECT_EQ(comm->Record(0), nullptr);
        EXPECT_EQ(table::DeviceActive(*comm, 0), 0);
        EXPECT_EQ(driver.CountOf("FT_Close"), 1u);
        // No baud rate was set, so the rejection came before any configuring.
        EXPECT_EQ(driver.CountOf("FT_SetBaudRate"), 0u);
        // The rejected adapter is still plugged and still counted. Since the count has not
        // changed, it is not opened again.
        comm->RefreshDevices();
        EXPECT_EQ(driver.CountOf("FT_OpenEx"), 1u);
    }
}

// In mode 0 only the pair 0403 and B89C passes. In mode 1 vendor 0403 also passes with product
// 6001, and vendor 1234 passes from B898 to B89F; B897 and B8A0 check both edges of that range.
INSTANTIATE_TEST_SUITE_P(
    Ids, AdapterAcceptance,
    ::testing::Values(AdapterIds{0x0403, 0xB89C, 0, true}, AdapterIds{0x0403, 0x6001, 0, false},
                      AdapterIds{0x0403, 0xB898, 0, false}, AdapterIds{0x1234, 0xB89C, 0, false},
                      AdapterIds{0x0403, 0x6001, 1, true}, AdapterIds{0x1234, 0xB898, 1, true},
                      AdapterIds{0x1234, 0xB89F, 1, true}, AdapterIds{0x1234, 0xB897, 1, false},
                      AdapterIds{0x1234, 0xB8A0, 1, false}, AdapterIds{0x1234, 0x6001, 1, false},
                      AdapterIds{0x0403, 0xB89C, 1, true}),
    [](const ::testing::TestParamInfo<AdapterIds>& info) {
        // Room for the longest row: "Vendor0403_ProductB89C_ProgramMode0" is 35 characters and its
        // terminator. Spaces or punctuation would not be allowed in a test name.
        char name[48];
        std::snprintf(name, sizeof name, "Vendor%04X_Product%04X_ProgramMode%d", info.param.vendor,
                      info.param.product, static_cast<int>(info.param.programMode));
        return std::string(name);
    });

TEST_F(DeviceTableTest, SetProgramModeReturnsItsValue)
{
    // Any value is stored as it is, not reduced to 0 or 1.
    EXPECT_EQ(table::SetProgramMode(*comm, 5), 5);
    EXPECT_EQ(comm->ProgramMode, 5);
}

TEST_F(DeviceTableTest, CountOf254OrMoreIsNeverTakenIn)
{
    // 254 is the smallest count that is refused. The refusal comes before anything is listed, so
    // there are no pauses and no opens, and the stored count stays 0.
    for (int i = 0; i < 254; ++i) {
        PlugMeter("TV" + std::to_string(i));
    }
    comm->RefreshDevices();
    EXPECT_EQ(comm->AdapterCount, 0);
    EXPECT_EQ(driver.CountOf("FT_OpenEx"), 0u);
    EXPECT_TRUE(pauses.empty());
}

TEST_F(DeviceTableTest, CountIsTakenAfterMoreThanTenFailedGrowthPasses)
{
    PlugMeter("TV000001");
    for (int pass = 1; pass <= 10; ++pass) {
        // Lets one call through and fails the next two. A pass with one adapter asks for the count
        // and then for the serial number at two indices, so each pass uses up both failures and
        // the next must arm them again.
        driver.Fail("FT_ListDevices", 1, 2);  // count answers, both serial queries fail
        comm->RefreshDevices();
        ASSERT_EQ(comm->AdapterCount, 0) << "pass " << pass;
    }
    // The eleventh failed pass is the first whose count is accepted: 10 failures are still borne,
    // the next one is not. The count becomes 1 although no serial number was read and no record
    // made.
    driver.Fail("FT_ListDevices", 1, 2);
    comm->RefreshDevices();
    EXPECT_EQ(comm->AdapterCount, 1);
    EXPECT_EQ(comm->Record(0), nullptr);
}

TEST_F(DeviceTableTest, UnloadClosesAndDeletesEveryRecord)
{
    PlugMeter("TV000001");
    PlugMeter("TV000002");
    comm->RefreshDevices();
    // An unload that walked only as far as the count would now close nothing and leave both
    // handles open.
    comm->AdapterCount = 0;  // records beyond the count are unloaded as well
    // Runs the destructor, which does the unloading; the driver lives on and can be asked for its
    // open handles.
    comm.reset();
    EXPECT_EQ(driver.OpenHandleCount(), 0u);
}

TEST_F(DeviceTableTest, GetInformationFillsTheBlockOnlyForAnActiveMeter)
{
    PlugMeter("TV000001");
    DeviceInformation info;
    // Marks the block, so that a write by the refused call would show.
    std::memset(&info, 0xBA, sizeof info);
    // The adapter is plugged but no scan has run, so slot 0 is not active yet.
    EXPECT_EQ(table::GetInformation(*comm, 0, &info), 0);
    EXPECT_EQ(static_cast<uint8_t>(info.SerialNumber[0]), 0xBA);

    comm->RefreshDevices();
    // Set straight in the record, to show that the block reports the record's current counter.
    comm->Record(0)->UnexpectedReplyCount = 7;
    ASSERT_EQ(table::GetInformation(*comm, 0, &info), 1);
    EXPECT_STREQ(info.SerialNumber, "TV000001");
    EXPECT_STREQ(info.Description, "LED light meter");
    EXPECT_STREQ(info.Manufacturer, "Norvane");
    EXPECT_STREQ(info.ManufacturerId, "NV");
    EXPECT_STREQ(info.DeviceName, "");  // never asked for
    EXPECT_EQ(info.MaxPower, 90);
    EXPECT_EQ(info.PnP, 1);
    EXPECT_EQ(info.USBVersion, 0x0200);
    EXPECT_EQ(info.InvertRTS, 1);
    EXPECT_EQ(info.InvertTXD, 0);
    EXPECT_EQ(info.ReservedCount, 0u);
    EXPECT_EQ(info.UnexpectedReplyCount, 7u);
}

TEST_F(DeviceTableTest, UnitStatusReportsItsSixBits)
{
    PlugMeter("TV000001");
    comm->RefreshDevices();
    comm->Record(0)->UnitStatus = 0x0305;  // bits 0, 2, 8, 9
    int32_t out[6];
    // The export takes one pointer for each output, so the results may lie anywhere; here they
    // point into one array to be compared together.
    int32_t* bits[6] = {&out[0], &out[1], &out[2], &out[3], &out[4], &out[5]};
    ASSERT_EQ(table::GetUnitStatus(*comm, 0, bits), 1);
    // Each output is 0 or 1, not the masked value: bit 8 gives 1, not 256.
    EXPECT_EQ(std::vector<int32_t>(out, out + 6), (std::vector<int32_t>{1, 0, 1, 0, 1, 1}));
}

TEST_F(DeviceTableTest, FreeSlotsAndIndicesOutsideTheTableTouchNothing)
{
    int32_t out[6] = {0x0BA, 0x0BA, 0x0BA, 0x0BA, 0x0BA, 0x0BA};
    int32_t* bits[6] = {&out[0], &out[1], &out[2], &out[3], &out[4], &out[5]};
    // Nothing is plugged, so 0 is a free slot within the table, while 254, 255 and 65535 lie
    // beyond its end.
    for (uint16_t index : {uint16_t{0}, uint16_t{254}, uint16_t{255}, uint16_t{65535}}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(table::GetUnitStatus(*comm, index, bits), 0);
        EXPECT_EQ(table::WakeRadiometer(*comm, index), 0);
        // The two calls above return 0 here, but this one returns a driver status, where 0 means
        // success.
        EXPECT_NE(table::CyclePort(*comm, index), 0);  // a failure status, never success
        EXPECT_EQ(table::DeviceActive(*comm, index), 0);
    }
    EXPECT_EQ(out[0], 0x0BA);
    EXPECT_TRUE(driver.calls.empty());
}

TEST_F(DeviceTableTest, WakeRadiometerPulsesABreakAndReturnsZeroEvenWhenRefused)
{
    PlugMeter("TV000001");
    comm->RefreshDevices();
    // Drops the two listing pauses, so that only the length of the break is left to compare.
    pauses.clear();
    // Both halves are refused, yet the break must still be switched off after the pause. Giving up
    // after the first failure could leave a line in break.
    driver.Fail("FT_SetBreakOn");
    driver.Fail("FT_SetBreakOff");
    EXPECT_EQ(table::WakeRadiometer(*comm, 0), 0);
    EXPECT_EQ(driver.CountOf("FT_SetBreakOn"), 1u);
    EXPECT_EQ(driver.CountOf("FT_SetBreakOff"), 1u);
    EXPECT_EQ(pauses, (std::vector<uint32_t>{100}));
}

TEST_F(DeviceTableTest, CyclePortHandsBackTheDriverStatus)
{
    PlugMeter("TV000001");
    comm->RefreshDevices();
    EXPECT_EQ(table::CyclePort(*comm, 0), 0);
    // The last argument is the status the fake answers with; the export must hand on that very
    // value, not a general failure.
    driver.Fail("FT_CyclePort", 0, -1, FT_NOT_SUPPORTED);
    EXPECT_EQ(table::CyclePort(*comm, 0), static_cast<int32_t>(FT_NOT_SUPPORTED));
}

}  // namespace
}  // namespace tavrin
