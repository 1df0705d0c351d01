// Several meters polled for many thousands of cycles while everything that can go wrong does:
// driver operations fail, replies arrive garbled, split, overlong or with wrong check digits,
// adapters are pulled and plugged, also while a growth pass is listing them, and moved to
// another port, synchronous exchanges cut into the polling. After every cycle the table must
// be sound with no handle leaked. Every so many cycles the faults stop for a while: the records
// of pulled meters must go, and once every meter is plugged back each one must answer again
// soon.
//
// The run is reproducible: the seed is printed, and TAVRIN_SOAK_SEED replays it (or tries
// another); TAVRIN_SOAK_CYCLES makes a longer run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "fakes/FakeFtDriver.h"
#include "fakes/MeterFixture.h"
#include "fakes/ScriptedMeters.h"
#include "fakes/TableInvariants.h"
#include "link/CTavrinComm.h"

namespace tavrin {
namespace {

using testing::BrokenTableInvariant;
using testing::FakeAdapter;
using testing::FakeFtDriver;
using testing::FrameOf;
using testing::ListAt;
using testing::ScriptedMeters;
using testing::SlotOf;

constexpr int kMeters = 4;
constexpr int kDefaultFaultCycles = 30000;
constexpr int kReplyFaultPercent = 20;
constexpr int kDriverFaultPercent = 5;  // per cycle: one more driver operation set to fail
constexpr int kTopologyPercent = 1;     // per cycle: an adapter pulled, plugged back or moved
constexpr int kMovePercent = 30;        // of the pulls: plugged back at once on another port
constexpr int kListingPullPercent = 3;  // per pause of a growth pass: an adapter pulled
constexpr uint32_t kListingPauseMs = 250;
constexpr int kSyncExchangePercent = 3;  // per cycle: a synchronous exchange before polling
// A reply given up after 100 cycles, a full queue drained, ten growth passes that may fail:
// far less than this.
constexpr int kRecoveryCycles = 500;
// Fault cycles between two checks that every meter answers once the faults stop.
constexpr int kRoundCycles = 1000;

// Every operation the polling, the exchanges and the scan use. Closing is not among them:
// a close the driver refuses leaves it holding the port, which no retry by the library
// could release.
const std::vector<std::string> kFailingOperations = {"FT_ListDevices",
                                                     "FT_OpenEx",
                                                     "FT_EE_Read",
                                                     "FT_SetBaudRate",
                                                     "FT_SetDataCharacteristics",
                                                     "FT_SetFlowControl",
                                                     "FT_Purge",
                                                     "FT_SetTimeouts",
                                                     "FT_GetStatus",
                                                     "FT_Read",
                                                     "FT_Write"};

uint32_t EnvironmentNumber(const char* name, uint32_t fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? static_cast<uint32_t>(std::strtoul(text, nullptr, 0))
                                            : fallback;
}

class FleetSoak : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::cout << "soak seed " << seed << " (TAVRIN_SOAK_SEED), " << faultCycles
                  << " cycles (TAVRIN_SOAK_CYCLES)\n";
        driver.recordCalls = false;  // millions of calls
        for (int n = 0; n < kMeters; ++n) {
            driver.Plug(FakeAdapter{"TVSOAK0" + std::to_string(n)});
        }
        // A service adapter that is no meter: opened, turned down and closed again each time
        // the adapter count changes.
        FakeAdapter service{"TVSVC001"};
        service.productId = 0x6001;
        driver.Plug(service);
    }

    int Below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); }
    bool Chance(int percent) { return Below(100) < percent; }
    size_t AnyPosition()
    {
        return static_cast<size_t>(Below(static_cast<int>(driver.adapters.size())));
    }
    ListAt AnyPlace() { return Chance(50) ? ListAt::First : ListAt::Last; }
    size_t ListedCount() const
    {
        size_t listed = 0;
        for (const FakeAdapter& adapter : driver.adapters) {
            listed += adapter.present ? 1 : 0;
        }
        return listed;
    }

    void ArmDriverFault()
    {
        const std::string& op =
            kFailingOperations[Below(static_cast<int>(kFailingOperations.size()))];
        driver.Fail(op, Below(20), 1 + Below(3));
    }

    void Pull(size_t position)
    {
        driver.Pull(position);
        meters.Forget(position);
    }

    // One adapter pulled, plugged back or moved to another port, the way a person does it:
    // only once the library has caught up with the last change. A move leaves the count as
    // it was, so the library sees it only at the next change.
    void ChangeTopology(const CTavrinComm& library)
    {
        if (library.AdapterCount != ListedCount()) {
            return;
        }
        const size_t position = AnyPosition();
        if (!driver.adapters[position].present) {
            driver.PlugBack(position, AnyPlace());
            return;
        }
        Pull(position);
        if (Chance(kMovePercent)) {
            driver.PlugBack(position, AnyPlace());
            ++moves;
        }
    }

    // The pauses of the scan and the exchanges take no time: the meters answer instead. While
    // faults are on, an adapter may be pulled while a growth pass is listing.
    void Pause(uint32_t milliseconds)
    {
        if (faultsOn && milliseconds == kListingPauseMs && Chance(kListingPullPercent)) {
            const size_t position = AnyPosition();
            if (driver.adapters[position].present) {
                Pull(position);
                ++listingPulls;
            }
        }
        meters.Answer();
    }

    void QueueSomething(uint16_t slot)
    {
        const int code = 1 + Below(response::Highest);
        if (code == response::SetContrast) {
            comm.QueueCommand(slot, "Con=x05", response::SetContrast);
        } else if (code == response::SetFiveFreqSetPoint) {
            comm.QueueCommand(slot, "Fav=x0101C2", response::SetFiveFreqSetPoint);
        } else {
            comm.QueueCommand(slot, "Q" + std::to_string(code) + "?", static_cast<uint16_t>(code));
        }
    }

    // Cycles with every kind of fault; the table's invariants hold after each one.
    void RunFaultCycles(int cycles)
    {
        faultsOn = true;
        meters.SetFaultPercent(kReplyFaultPercent);
        for (int cycle = 0; cycle < cycles; ++cycle) {
            if (Chance(kDriverFaultPercent)) {
                ArmDriverFault();
            }
            if (Chance(kTopologyPercent)) {
                ChangeTopology(comm);
            }
            const auto slot = static_cast<uint16_t>(Below(kMeters + 2));
            if (Chance(30)) {
                QueueSomething(slot);
            }
            if (Chance(kSyncExchangePercent) && comm.IsActive(slot)) {
                comm.SendAndWait(slot, FrameOf("SHS?"), response::HeadSerialNumber);
            }
            if (Chance(2)) {
                comm.DataReady(slot);
            }
            comm.UpdateData();
            meters.Answer();
            ASSERT_EQ(BrokenTableInvariant(comm, &driver), "") << "cycle " << cycle;
        }
    }

    void StopFaults()
    {
        faultsOn = false;
        driver.ClearFailures();
        meters.SetFaultPercent(0);
        meters.NewReadings();
    }

    // The record of every pulled adapter must go within the bound; returns the cycles it took.
    int CyclesUntilPulledMetersArePruned()
    {
        auto recordOfAPulledAdapter = [this] {
            for (const FakeAdapter& adapter : driver.adapters) {
                if (!adapter.present && SlotOf(comm, adapter.serial) >= 0) {
                    return adapter.serial;
                }
            }
            return std::string();
        };
        int cycle = 0;
        for (; cycle < kRecoveryCycles && !recordOfAPulledAdapter().empty(); ++cycle) {
            comm.UpdateData();
            meters.Answer();
        }
        EXPECT_EQ(recordOfAPulledAdapter(), "") << "the table keeps a pulled adapter";
        return cycle;
    }

    // Every meter is plugged back. A meter moved to another port is looked at again only
    // when the adapter count changes, so the service adapter changes it when the meters alone
    // leave it as the library last took it in.
    void PlugEveryMeterBack()
    {
        for (size_t n = 0; n < kMeters; ++n) {
            if (!driver.adapters[n].present) {
                driver.PlugBack(n, AnyPlace());
            }
        }
        if (ListedCount() == comm.AdapterCount) {
            const size_t service = kMeters;
            if (driver.adapters[service].present) {
                Pull(service);
            } else {
                driver.PlugBack(service, AnyPlace());
            }
        }
    }

    // Every meter must be found and answer again, a synchronous "SHS?" and a queued "Tmp?",
    // both with its new readings, within the bound; returns the cycles it took.
    int CyclesUntilEveryMeterAnswers()
    {
        std::vector<bool> answeredAtOnce(kMeters, false);
        std::vector<bool> answeredQueued(kMeters, false);
        auto allAnswered = [&] {
            for (size_t n = 0; n < kMeters; ++n) {
                if (!(answeredAtOnce[n] && answeredQueued[n])) {
                    return false;
                }
            }
            return true;
        };
        int cycle = 0;
        for (; cycle < kRecoveryCycles && !allAnswered(); ++cycle) {
            comm.UpdateData();
            meters.Answer();
            for (size_t n = 0; n < kMeters; ++n) {
                const int slot = SlotOf(comm, driver.adapters[n].serial);
                if (slot < 0 || !comm.IsActive(static_cast<uint16_t>(slot))) {
                    continue;
                }
                CFTDIDevice& record = *comm.Devices[slot];
                const auto index = static_cast<uint16_t>(slot);
                answeredQueued[n] =
                    answeredQueued[n] || record.Temperature == meters.TemperatureOf(n);
                if (record.PendingCode != response::None) {
                    continue;
                }
                if (!answeredAtOnce[n] &&
                    comm.SendAndWait(index, FrameOf("SHS?"), response::HeadSerialNumber) == 1) {
                    answeredAtOnce[n] = record.HeadSerialNumber == meters.HeadSerialOf(n);
                }
                if (!answeredQueued[n] && record.QueueReadPos == record.QueueWritePos) {
                    comm.QueueCommand(index, "Tmp?", response::Temperature);
                }
            }
        }
        for (size_t n = 0; n < kMeters; ++n) {
            SCOPED_TRACE("meter " + driver.adapters[n].serial);
            EXPECT_TRUE(answeredAtOnce[n]) << "no synchronous answer";
            EXPECT_TRUE(answeredQueued[n]) << "no queued answer";
        }
        EXPECT_EQ(BrokenTableInvariant(comm, &driver), "");
        return cycle;
    }

    const uint32_t seed = EnvironmentNumber("TAVRIN_SOAK_SEED", 20240611u);
    const int faultCycles =
        static_cast<int>(EnvironmentNumber("TAVRIN_SOAK_CYCLES", kDefaultFaultCycles));
    std::mt19937 random{seed};
    FakeFtDriver driver;
    ScriptedMeters meters{driver, random};
    bool faultsOn = false;  // adapters may be pulled during a listing pass
    int listingPulls = 0;   // adapters pulled while a growth pass was listing
    int moves = 0;          // adapters moved to another port
    CTavrinComm comm{driver, [this](uint32_t milliseconds) { Pause(milliseconds); }};
};

TEST_F(FleetSoak, TableStaysSoundUnderFaultsAndEveryMeterAnswersOnceTheyStop)
{
    int slowestRecovery = 0;
    for (int cycle = 0; cycle < faultCycles; cycle += kRoundCycles) {
        SCOPED_TRACE("faults up to cycle " + std::to_string(cycle) + ", seed " +
                     std::to_string(seed));
        RunFaultCycles(std::min(kRoundCycles, faultCycles - cycle));
        if (HasFatalFailure()) {
            return;
        }
        StopFaults();
        slowestRecovery = std::max(slowestRecovery, CyclesUntilPulledMetersArePruned());
        PlugEveryMeterBack();
        slowestRecovery = std::max(slowestRecovery, CyclesUntilEveryMeterAnswers());
        if (HasFailure()) {
            return;
        }
    }
    std::cout << listingPulls << " adapters pulled during a listing pass, " << moves
              << " moved to another port; the table caught up within " << slowestRecovery
              << " cycles\n";
}

TEST_F(FleetSoak, UnloadAfterFaultsClosesEveryHandle)
{
    faultsOn = true;
    meters.SetFaultPercent(kReplyFaultPercent);
    {
        CTavrinComm library{driver, [this](uint32_t milliseconds) { Pause(milliseconds); }};
        for (int cycle = 0; cycle < faultCycles / 10; ++cycle) {
            if (Chance(kDriverFaultPercent)) {
                ArmDriverFault();
            }
            if (Chance(kTopologyPercent)) {
                ChangeTopology(library);
            }
            library.UpdateData();
            meters.Answer();
        }
        ASSERT_EQ(BrokenTableInvariant(library, &driver), "") << "seed " << seed;
    }
    EXPECT_EQ(driver.OpenHandleCount(), 0u) << "seed " << seed;
}

}  // namespace
}  // namespace tavrin
