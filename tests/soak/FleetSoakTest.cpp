// Several meters polled for many thousands of cycles while everything that can go wrong does:
// driver operations fail, replies arrive garbled, split, overlong or with wrong check digits,
// adapters are pulled and plugged, synchronous exchanges cut into the polling. Afterwards the
// table must be sound, no handle may have leaked, and every meter still attached must answer
// again soon after the faults stop.
//
// The run is reproducible: the seed is printed, and TAVRIN_SOAK_SEED replays it (or tries
// another); TAVRIN_SOAK_CYCLES makes a longer run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "fakes/FakeFtDriver.h"
#include "fakes/MeterFixture.h"
#include "fakes/TableInvariants.h"
#include "link/CTavrinComm.h"
#include "soak/ScriptedMeters.h"

namespace tavrin {
namespace {

using testing::BrokenTableInvariant;
using testing::FakeAdapter;
using testing::FakeFtDriver;
using testing::FrameOf;
using testing::ScriptedMeters;

constexpr int kMeters = 4;
constexpr int kDefaultFaultCycles = 30000;
constexpr int kReplyFaultPercent = 20;
constexpr int kDriverFaultPercent = 5;   // per cycle: one more driver operation set to fail
constexpr int kTopologyPercent = 1;      // per cycle: an adapter pulled or plugged back
constexpr int kSyncExchangePercent = 3;  // per cycle: a synchronous exchange before polling
// A reply given up after 100 cycles, a full queue drained, ten growth passes that may fail:
// far less than this.
constexpr int kRecoveryCycles = 500;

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

// Slot of the record for an adapter, or -1.
int SlotOf(const CTavrinComm& comm, const std::string& serial)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (comm.Devices[slot] != nullptr && serial == comm.Devices[slot]->SerialNumber) {
            return slot;
        }
    }
    return -1;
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

    // One adapter pulled or plugged back, the way a person does it: only once the library
    // has caught up with the last change.
    void ChangeTopology()
    {
        if (comm.AdapterCount != ListedCount()) {
            return;
        }
        const size_t position =
            static_cast<size_t>(Below(static_cast<int>(driver.adapters.size())));
        if (driver.adapters[position].present) {
            driver.Pull(position);
            meters.Forget(position);
        } else {
            driver.adapters[position].present = true;
        }
    }

    void QueueSomething(uint16_t slot)
    {
        const int code = 1 + Below(71);
        if (code == 38) {
            comm.QueueCommand(slot, "Con=x05", 38);
        } else if (code == 44) {
            comm.QueueCommand(slot, "Fav=x0101C2", 44);
        } else {
            comm.QueueCommand(slot, "Q" + std::to_string(code) + "?", static_cast<uint16_t>(code));
        }
    }

    const uint32_t seed = EnvironmentNumber("TAVRIN_SOAK_SEED", 20240611u);
    const int faultCycles =
        static_cast<int>(EnvironmentNumber("TAVRIN_SOAK_CYCLES", kDefaultFaultCycles));
    std::mt19937 random{seed};
    FakeFtDriver driver;
    ScriptedMeters meters{driver, random};
    // The pauses of the scan and the exchanges take no time: the meters answer instead.
    CTavrinComm comm{driver, [this](uint32_t) { meters.Answer(); }};
};

TEST_F(FleetSoak, TableStaysSoundUnderFaultsAndEveryMeterAnswersOnceTheyStop)
{
    meters.SetFaultPercent(kReplyFaultPercent);
    for (int cycle = 0; cycle < faultCycles; ++cycle) {
        if (Chance(kDriverFaultPercent)) {
            ArmDriverFault();
        }
        if (Chance(kTopologyPercent)) {
            ChangeTopology();
        }
        const auto slot = static_cast<uint16_t>(Below(kMeters + 2));
        if (Chance(30)) {
            QueueSomething(slot);
        }
        if (Chance(kSyncExchangePercent) && comm.IsActive(slot)) {
            comm.SendAndWait(slot, FrameOf("SHS?"), 50);
        }
        if (Chance(2)) {
            comm.DataReady(slot);
        }
        comm.UpdateData();
        meters.Answer();
        const std::string broken = BrokenTableInvariant(comm, &driver);
        ASSERT_EQ(broken, "") << "cycle " << cycle << ", seed " << seed;
    }

    driver.ClearFailures();
    meters.SetFaultPercent(0);
    meters.NewReadings();
    // Every meter is plugged back, so every one must be found and answer again: a synchronous
    // "SHS?" and a queued "Tmp?", both with its new readings.
    for (size_t n = 0; n < kMeters; ++n) {
        driver.adapters[n].present = true;
    }
    std::vector<bool> answeredAtOnce(kMeters, false);
    std::vector<bool> answeredQueued(kMeters, false);
    int cycle = 0;
    auto allAnswered = [&] {
        for (size_t n = 0; n < kMeters; ++n) {
            if (driver.adapters[n].present && !(answeredAtOnce[n] && answeredQueued[n])) {
                return false;
            }
        }
        return true;
    };
    for (; cycle < kRecoveryCycles && !allAnswered(); ++cycle) {
        comm.UpdateData();
        meters.Answer();
        for (size_t n = 0; n < kMeters; ++n) {
            const int slot = SlotOf(comm, driver.adapters[n].serial);
            if (!driver.adapters[n].present || slot < 0 || !comm.IsActive(slot)) {
                continue;
            }
            CFTDIDevice& record = *comm.Devices[slot];
            const auto index = static_cast<uint16_t>(slot);
            answeredQueued[n] = answeredQueued[n] || record.Temperature == meters.TemperatureOf(n);
            if (record.PendingCode != 0) {
                continue;
            }
            if (!answeredAtOnce[n] && comm.SendAndWait(index, FrameOf("SHS?"), 50) == 1) {
                answeredAtOnce[n] = record.HeadSerialNumber == meters.HeadSerialOf(n);
            }
            if (!answeredQueued[n] && record.QueueReadPos == record.QueueWritePos) {
                comm.QueueCommand(index, "Tmp?", 7);
            }
        }
    }
    std::cout << "every attached meter answered after " << cycle << " cycles\n";
    for (size_t n = 0; n < kMeters; ++n) {
        SCOPED_TRACE("meter " + driver.adapters[n].serial + ", seed " + std::to_string(seed));
        if (driver.adapters[n].present) {
            EXPECT_TRUE(answeredAtOnce[n]) << "no synchronous answer";
            EXPECT_TRUE(answeredQueued[n]) << "no queued answer";
        }
    }
    EXPECT_EQ(BrokenTableInvariant(comm, &driver), "");
}

TEST_F(FleetSoak, UnloadAfterFaultsClosesEveryHandle)
{
    meters.SetFaultPercent(kReplyFaultPercent);
    {
        CTavrinComm library{driver, [this](uint32_t) { meters.Answer(); }};
        for (int cycle = 0; cycle < faultCycles / 10; ++cycle) {
            if (Chance(kDriverFaultPercent)) {
                ArmDriverFault();
            }
            if (Chance(kTopologyPercent) && library.AdapterCount == ListedCount()) {
                const size_t position = static_cast<size_t>(Below(kMeters));
                driver.adapters[position].present = !driver.adapters[position].present;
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
