// The library over the tty backend while adapters change under it: a meter pulled, from
// another thread, while a growth pass is listing, and a meter plugged in again on another tty
// while the adapter count stays the same. Within a few cycles the table holds exactly the
// plugged meters, once each, and each answers on its own line, in the documented timing as in
// the fast one, which lists without pausing.
#include <gtest/gtest.h>

#include <future>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LibraryOverTty.h"
#include "fakes/BothTimings.h"

namespace tavrin::test {
namespace {

constexpr int kFewCycles = 3;

struct Meter {
    std::string tty;
    std::string serial;
};

// Pulls an adapter on a thread of its own, once told to, and holds whoever told it until the
// adapter is gone: the growth pass sees it vanish exactly between two listing indexes.
class PullingThread {
public:
    PullingThread(FakeTtySystem& system, std::string tty)
        : m_thread([this, &system, tty] {
              m_go.get_future().wait();
              system.Pull(tty);
              m_pulled.set_value();
          })
    {}
    ~PullingThread()
    {
        PullNow();
        m_thread.join();
    }
    PullingThread(const PullingThread&) = delete;
    PullingThread& operator=(const PullingThread&) = delete;

    void PullNow()
    {
        if (!m_told) {
            m_told = true;
            m_go.set_value();
            m_pulledSeen.wait();
        }
    }

private:
    std::promise<void> m_go;
    std::promise<void> m_pulled;
    std::future<void> m_pulledSeen = m_pulled.get_future();
    bool m_told = false;
    std::thread m_thread;  // last: it starts once the promises exist
};

class TtyAdapterChurnTest : public LibraryOverTty {
protected:
    void Plug(const Meter& meter)
    {
        system.Add({.name = meter.tty, .serialNumber = meter.serial});
        plugged.push_back(meter);
    }
    void Pull(const std::string& tty)
    {
        system.Pull(tty);
        Forget(tty);
    }
    // The adapter of this tty is no longer expected in the table.
    void Forget(const std::string& tty)
    {
        std::erase_if(plugged, [&](const Meter& meter) { return meter.tty == tty; });
    }
    void RunCycles(int cycles)
    {
        for (int cycle = 0; cycle < cycles; ++cycle) {
            comm.UpdateData();
        }
    }
    int SlotOf(const std::string& serial) const { return testing::SlotOf(comm, serial); }

    // Exactly the plugged meters have records, once each, and each answers on its own line.
    void ExpectExactlyThePluggedMetersAnswer()
    {
        std::set<std::string> expected;
        std::multiset<std::string> recorded;
        for (const Meter& meter : plugged) {
            expected.insert(meter.serial);
        }
        for (const CFTDIDevice* record : comm.Devices) {
            if (record != nullptr) {
                recorded.insert(record->SerialNumber);
            }
        }
        EXPECT_EQ(recorded, std::multiset<std::string>(expected.begin(), expected.end()));
        EXPECT_EQ(testing::BrokenTableInvariant(comm), "");
        for (const Meter& meter : plugged) {
            SCOPED_TRACE(meter.serial);
            const int slot = SlotOf(meter.serial);
            ASSERT_GE(slot, 0);
            ASSERT_EQ(comm.Devices[slot]->LinkOpen, 1);
            ExpectPolledAnswer(static_cast<uint16_t>(slot), meter.tty);
        }
    }

    std::vector<Meter> plugged;
};

// ---- A meter pulled while a growth pass is listing ----

struct PullDuringListing {
    const char* name;
    Meter present;     // in the table when the new meter is plugged
    Meter fresh;       // the new meter; the tty names decide the listing order
    bool freshPulled;  // else the meter already present
    int beforeIndex;   // the pull comes before this listing index; 4 or more: after the pass
    TimingMode timing = TimingMode::Documented;
};

std::string Describe(const PullDuringListing& row)
{
    return std::string(row.name) + "_" + testing::TimingName(row.timing);
}

void PrintTo(const PullDuringListing& row, std::ostream* out)
{
    *out << Describe(row);
}

class TtyPullDuringListingTest : public TtyAdapterChurnTest,
                                 public ::testing::WithParamInterface<PullDuringListing> {};

TEST_P(TtyPullDuringListingTest, PulledMeterIsPrunedAndOpenedAgainOncePluggedBack)
{
    const PullDuringListing& row = GetParam();
    UseTiming(row.timing);
    Plug(row.present);
    RunCycles(1);
    ASSERT_EQ(comm.ConnectedCount, 1);

    Plug(row.fresh);
    const Meter pulled = row.freshPulled ? row.fresh : row.present;
    {
        PullingThread puller(system, pulled.tty);
        listing.BeforeListingIndex([&](int index) {
            if (index == row.beforeIndex) {
                puller.PullNow();
            }
        });
        comm.UpdateData();  // the growth pass
        listing.BeforeListingIndex(nullptr);
    }  // a pull not made during the pass is made now
    Forget(pulled.tty);
    RunCycles(kFewCycles);
    {
        SCOPED_TRACE("pulled");
        ExpectExactlyThePluggedMetersAnswer();
    }

    Plug(pulled);
    RunCycles(kFewCycles);
    SCOPED_TRACE("plugged back");
    ExpectExactlyThePluggedMetersAnswer();
}

INSTANTIATE_TEST_SUITE_P(
    Points, TtyPullDuringListingTest,
    ::testing::ValuesIn(testing::InBothTimings(std::vector<PullDuringListing>{
        PullDuringListing{"PresentPulledBetweenIndex0And1",
                          {"ttyUSB0", "METER1"},
                          {"ttyUSB1", "METER2"},
                          false,
                          1},
        PullDuringListing{"NewListedFirstPulledBetweenIndex0And1",
                          {"ttyUSB1", "METER1"},
                          {"ttyUSB0", "METER2"},
                          true,
                          1},
        PullDuringListing{
            "PresentPulledBeforeIndex0", {"ttyUSB0", "METER1"}, {"ttyUSB1", "METER2"}, false, 0},
        PullDuringListing{
            "NewPulledBetweenIndex2And3", {"ttyUSB0", "METER1"}, {"ttyUSB1", "METER2"}, true, 3},
        PullDuringListing{
            "PresentPulledAfterThePass", {"ttyUSB1", "METER1"}, {"ttyUSB0", "METER2"}, false, 4}})),
    [](const auto& info) { return Describe(info.param); });

// ---- A meter moved to another tty while the adapter count stays the same ----

struct CountChange {
    const char* name;
    bool anotherPlugged;  // else the meter that stayed is pulled
    TimingMode timing = TimingMode::Documented;
};

std::string Describe(const CountChange& row)
{
    return std::string(row.name) + "_" + testing::TimingName(row.timing);
}

void PrintTo(const CountChange& row, std::ostream* out)
{
    *out << Describe(row);
}

class TtyPortMoveTest : public TtyAdapterChurnTest,
                        public ::testing::WithParamInterface<CountChange> {};

TEST_P(TtyPortMoveTest, MovedMeterIsOpenedAgainAtTheNextCountChange)
{
    UseTiming(GetParam().timing);
    Plug({"ttyUSB0", "METER1"});
    Plug({"ttyUSB1", "METER2"});
    RunCycles(1);
    ASSERT_EQ(comm.ConnectedCount, 2);
    const int moverSlot = SlotOf("METER1");
    const FT_HANDLE otherHandle = comm.Devices[SlotOf("METER2")]->Handle;

    Pull("ttyUSB0");
    Plug({"ttyUSB5", "METER1"});  // the same adapter on another port
    RunCycles(kFewCycles);        // the count did not change: the scan has not looked yet

    if (GetParam().anotherPlugged) {
        Plug({"ttyUSB2", "METER3"});
    } else {
        Pull("ttyUSB1");
    }
    RunCycles(kFewCycles);
    ExpectExactlyThePluggedMetersAnswer();
    if (GetParam().anotherPlugged) {
        EXPECT_EQ(SlotOf("METER1"), moverSlot);
        EXPECT_EQ(comm.Devices[SlotOf("METER2")]->Handle, otherHandle);  // a healthy link stays
    }
}

INSTANTIATE_TEST_SUITE_P(Then, TtyPortMoveTest,
                         ::testing::ValuesIn(testing::InBothTimings(std::vector<CountChange>{
                             {"AnotherPlugged", true}, {"TheOtherPulled", false}})),
                         [](const auto& info) { return Describe(info.param); });

}  // namespace
}  // namespace tavrin::test
