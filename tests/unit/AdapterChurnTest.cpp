// Adapters that change while the scan is not looking: a meter pulled while a growth pass is
// still listing, and a meter pulled and plugged in again on another port while the adapter
// count stays the same. Within a few cycles of each, the table must hold exactly the plugged
// meters, each once and each answering over its own link, in the documented timing as in the
// fast one, which lists without pausing.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "fakes/BothTimings.h"
#include "fakes/FakeFtDriver.h"
#include "fakes/ListingHookDriver.h"
#include "fakes/ScriptedMeters.h"
#include "fakes/TableInvariants.h"
#include "link/CTavrinComm.h"

namespace tavrin {
namespace {

using testing::BrokenTableInvariant;
using testing::FakeAdapter;
using testing::FakeFtDriver;
using testing::InBothTimings;
using testing::ListAt;
using testing::ListingHookDriver;
using testing::ScriptedMeters;
using testing::SlotOf;
using testing::TimingName;

// Cycles the table gets to catch up with a change, and a meter to answer a queued command.
constexpr int kFewCycles = 3;

class AdapterChurnTest : public ::testing::Test {
protected:
    // The documented timing pauses before each listing; the fast one, over a driver that needs
    // no pauses, lists straight through.
    void UseTiming(TimingMode timing)
    {
        comm.Timing = timing;
        listing.needsListingPauses = timing == TimingMode::Documented;
    }
    size_t PlugMeter(const std::string& serial, ListAt where = ListAt::Last)
    {
        return driver.Plug(FakeAdapter{serial}, where);
    }
    void PullMeter(size_t position)
    {
        driver.Pull(position);
        meters.Forget(position);
    }
    void RunCycles(int cycles)
    {
        for (int cycle = 0; cycle < cycles; ++cycle) {
            comm.UpdateData();
            meters.Answer();
        }
    }

    // The table holds exactly the plugged meters, once each, and every one answers a queued
    // "Tmp?" with its fresh reading through the link its record holds.
    void ExpectExactlyThePluggedMetersAnswer()
    {
        std::multiset<std::string> plugged;
        std::multiset<std::string> recorded;
        for (const FakeAdapter& adapter : driver.adapters) {
            if (adapter.present) {
                plugged.insert(adapter.serial);
            }
        }
        for (const CFTDIDevice* record : comm.Devices) {
            if (record != nullptr) {
                recorded.insert(record->SerialNumber);
            }
        }
        EXPECT_EQ(recorded, plugged);
        EXPECT_EQ(BrokenTableInvariant(comm, &driver), "");

        meters.NewReadings();
        for (size_t position = 0; position < driver.adapters.size(); ++position) {
            if (!driver.adapters[position].present) {
                continue;
            }
            const std::string& serial = driver.adapters[position].serial;
            SCOPED_TRACE(serial);
            const int slot = SlotOf(comm, serial);
            ASSERT_GE(slot, 0);
            ASSERT_TRUE(comm.IsActive(static_cast<uint16_t>(slot)));
            const CFTDIDevice& record = *comm.Devices[slot];
            ASSERT_EQ(record.LinkOpen, 1);
            ASSERT_EQ(comm.QueueCommand(static_cast<uint16_t>(slot), "Tmp?", response::Temperature),
                      1);
            for (int cycle = 0;
                 cycle < kFewCycles && record.Temperature != meters.TemperatureOf(position);
                 ++cycle) {
                RunCycles(1);
            }
            EXPECT_EQ(record.Temperature, meters.TemperatureOf(position)) << "no answer";
        }
    }

    FakeFtDriver driver;
    std::mt19937 random{1};
    ScriptedMeters meters{driver, random};
    ListingHookDriver listing{driver};
    CTavrinComm comm{listing, [](uint32_t) {}};
};

// ---- A meter pulled while a growth pass is listing ----

struct PullDuringListing {
    int alreadyPresent;  // meters in the table when the new one is plugged
    ListAt newListed;    // where the driver lists the new meter
    bool newPulled;      // the new meter is pulled, else the first meter already present
    int beforeIndex;     // the pull comes before this listing index; past the last: after it
    TimingMode timing = TimingMode::Documented;
};

std::string Describe(const PullDuringListing& row)
{
    const int lastIndex = 2 * (row.alreadyPresent + 1) - 1;
    return std::string(row.alreadyPresent == 1 ? "OnePresent" : "TwoPresent") +
           (row.newListed == ListAt::First ? "_NewListedFirst" : "_NewListedLast") +
           (row.newPulled ? "_NewPulled_" : "_OldPulled_") +
           (row.beforeIndex > lastIndex ? "AfterTheLastIndex"
                                        : "BeforeIndex" + std::to_string(row.beforeIndex)) +
           "_" + TimingName(row.timing);
}

void PrintTo(const PullDuringListing& row, std::ostream* out)
{
    *out << Describe(row);
}

std::vector<PullDuringListing> EveryPullPoint()
{
    std::vector<PullDuringListing> rows;
    for (int present : {1, 2}) {
        for (ListAt where : {ListAt::Last, ListAt::First}) {
            for (bool newPulled : {false, true}) {
                // A growth pass lists 2 x count indexes.
                for (int index = 0; index <= 2 * (present + 1); ++index) {
                    rows.push_back({present, where, newPulled, index});
                }
            }
        }
    }
    return InBothTimings(rows);
}

class PullDuringListingTest : public AdapterChurnTest,
                              public ::testing::WithParamInterface<PullDuringListing> {};

TEST_P(PullDuringListingTest, PulledMeterIsPrunedAndOpenedAgainOncePluggedBack)
{
    const PullDuringListing& row = GetParam();
    UseTiming(row.timing);
    for (int n = 0; n < row.alreadyPresent; ++n) {
        PlugMeter("TV00000" + std::to_string(n));
    }
    RunCycles(1);
    ASSERT_EQ(comm.ConnectedCount, row.alreadyPresent);

    const size_t fresh = PlugMeter("TV0000NEW", row.newListed);
    const size_t pulled = row.newPulled ? fresh : 0;
    bool done = false;
    listing.BeforeListingIndex([&](int index) {
        if (index == row.beforeIndex) {
            PullMeter(pulled);
            done = true;
        }
    });
    RunCycles(1);  // the growth pass
    listing.BeforeListingIndex(nullptr);
    if (!done) {
        PullMeter(pulled);
    }
    RunCycles(kFewCycles);
    {
        SCOPED_TRACE("pulled");
        ExpectExactlyThePluggedMetersAnswer();
    }

    driver.PlugBack(pulled);
    RunCycles(kFewCycles);
    SCOPED_TRACE("plugged back");
    ExpectExactlyThePluggedMetersAnswer();
}

INSTANTIATE_TEST_SUITE_P(EveryPoint, PullDuringListingTest, ::testing::ValuesIn(EveryPullPoint()),
                         [](const auto& info) { return Describe(info.param); });

// ---- A meter moved to another port while the adapter count stays the same ----

enum class CountChange { AnotherPlugged, OtherPulled };

struct PortMove {
    size_t mover;  // 0 or 1: which of the two meters moves
    ListAt movedTo;
    CountChange then;
    TimingMode timing = TimingMode::Documented;
};

std::string Describe(const PortMove& row)
{
    return std::string(row.mover == 0 ? "First" : "Second") +
           (row.movedTo == ListAt::First ? "MovedToFront" : "MovedToBack") +
           (row.then == CountChange::AnotherPlugged ? "_ThenAnotherPlugged" : "_ThenOtherPulled") +
           "_" + TimingName(row.timing);
}

void PrintTo(const PortMove& row, std::ostream* out)
{
    *out << Describe(row);
}

class PortMoveTest : public AdapterChurnTest, public ::testing::WithParamInterface<PortMove> {};

TEST_P(PortMoveTest, MovedMeterIsOpenedAgainAtTheNextCountChange)
{
    const PortMove& row = GetParam();
    UseTiming(row.timing);
    PlugMeter("TV00000A");
    PlugMeter("TV00000B");
    RunCycles(1);
    const size_t other = 1 - row.mover;
    const uint16_t moverSlot =
        static_cast<uint16_t>(SlotOf(comm, driver.adapters[row.mover].serial));
    const FT_HANDLE otherHandle = comm.Devices[SlotOf(comm, driver.adapters[other].serial)]->Handle;

    // A command is in flight when the meter goes; its reply never comes.
    ASSERT_EQ(comm.QueueCommand(moverSlot, "Tmp?", response::Temperature), 1);
    comm.UpdateData();
    ASSERT_EQ(comm.Devices[moverSlot]->PendingCode, response::Temperature);
    PullMeter(row.mover);
    driver.PlugBack(row.mover, row.movedTo);
    RunCycles(kFewCycles);
    // The count did not change, so the scan has not looked yet.
    ASSERT_NE(comm.Devices[moverSlot], nullptr);
    EXPECT_EQ(comm.Devices[moverSlot]->LinkOpen, 1);

    if (row.then == CountChange::AnotherPlugged) {
        PlugMeter("TV00000C");
    } else {
        PullMeter(other);
    }
    RunCycles(kFewCycles);
    ExpectExactlyThePluggedMetersAnswer();
    if (row.then == CountChange::AnotherPlugged) {
        // Opened again in its own slot; the healthy link of the other meter was left alone.
        EXPECT_EQ(SlotOf(comm, driver.adapters[row.mover].serial), moverSlot);
        EXPECT_EQ(comm.Devices[SlotOf(comm, driver.adapters[other].serial)]->Handle, otherHandle);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, PortMoveTest,
                         ::testing::ValuesIn(InBothTimings(std::vector<PortMove>{
                             {0, ListAt::First, CountChange::AnotherPlugged},
                             {0, ListAt::Last, CountChange::AnotherPlugged},
                             {1, ListAt::First, CountChange::AnotherPlugged},
                             {1, ListAt::Last, CountChange::AnotherPlugged},
                             {0, ListAt::Last, CountChange::OtherPulled},
                             {1, ListAt::First, CountChange::OtherPulled}})),
                         [](const auto& info) { return Describe(info.param); });

}  // namespace
}  // namespace tavrin
