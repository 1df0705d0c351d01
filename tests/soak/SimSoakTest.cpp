// The soak over the simulated meters: the same storm of faults as the scripted soak, made by
// the sim backend's own fault injection, against emulated meters that answer as real ones do.
//
// TAVRIN_SOAK_SEED and TAVRIN_SOAK_CYCLES as in the scripted soak; TAVRIN_SOAK_DRIVER_FAULTS
// sets the percentage of cycles that set a driver operation to fail.
//
// Under the faults the meters still link and exchange: the soak asserts a floor of traffic so
// that it cannot pass while the faults keep the meters away and almost nothing is exchanged.
// With the default faults every seed tried (100) stays above it by a margin (at least 0.20
// meters linked on average and 7.9 writes per 1000 cycles); a run whose meters rarely link
// falls below it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fakes/MeterFixture.h"
#include "fakes/TableInvariants.h"
#include "link/CTavrinComm.h"
#include "sim/bus/SimBus.h"
#include "sim/driver/SimDriver.h"

namespace tavrin {
namespace {

using sim::DriverOp;
using sim::ReplyFault;
using sim::SimBus;
using testing::BrokenTableInvariant;
using testing::FrameOf;

constexpr int kMeters = 4;
constexpr int kDefaultFaultCycles = 10000;
constexpr int kReplyFaultPercent = 10;  // per cycle: the next replies of one meter go wrong
constexpr int kDriverFaultPercent = 5;  // per cycle: a driver operation set to fail
constexpr int kTopologyPercent = 1;     // per cycle: an adapter pulled or plugged back
constexpr int kRecoveryCycles = 500;
// The traffic floor under faults: meters linked on an average cycle, and frames written.
constexpr double kLeastLinkedOnAverage = 0.15;
constexpr double kLeastWritesPerThousandCycles = 6.0;
constexpr uint16_t kHeadSerialNumber = 1001;  // the emulated meter's head serial number

// Closing is left out for the reason the scripted soak gives.
const std::vector<DriverOp> kFailingOperations = {DriverOp::ListDevices,
                                                  DriverOp::OpenEx,
                                                  DriverOp::EE_Read,
                                                  DriverOp::SetBaudRate,
                                                  DriverOp::SetDataCharacteristics,
                                                  DriverOp::SetFlowControl,
                                                  DriverOp::Purge,
                                                  DriverOp::SetTimeouts,
                                                  DriverOp::GetStatus,
                                                  DriverOp::Read,
                                                  DriverOp::Write};
const std::vector<ReplyFault> kReplyFaults = {ReplyFault::NoReply, ReplyFault::WrongCheckDigits,
                                              ReplyFault::Split, ReplyFault::StartsWithE};

uint32_t EnvironmentNumber(const char* name, uint32_t fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? static_cast<uint32_t>(std::strtoul(text, nullptr, 0))
                                            : fallback;
}

class SimSoak : public ::testing::Test {
protected:
    SimSoak()
    {
        bus.Configure(sim::ParseSimConfig("meters=" + std::to_string(kMeters) + ";pace=off"));
        driver = sim::CreateSimDriver();
        comm = std::make_unique<CTavrinComm>(*driver, [](uint32_t) {});
        serials = bus.ListedSerials();
        std::cout << "sim soak seed " << seed << " (TAVRIN_SOAK_SEED), " << faultCycles
                  << " cycles (TAVRIN_SOAK_CYCLES)\n";
    }
    ~SimSoak() override
    {
        comm.reset();
        bus.Configure({});
    }

    int Below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); }
    bool Chance(int percent) { return Below(100) < percent; }
    const std::string& AnySerial() { return serials[static_cast<size_t>(Below(kMeters))]; }
    bool Listed(const std::string& serial)
    {
        const std::vector<std::string> listed = bus.ListedSerials();
        return std::find(listed.begin(), listed.end(), serial) != listed.end();
    }
    int SlotOf(const std::string& serial) const { return testing::SlotOf(*comm, serial); }
    int LinkedMeters() const
    {
        int linked = 0;
        for (const CFTDIDevice* record : comm->Devices) {
            linked += record != nullptr && record->LinkOpen == 1 ? 1 : 0;
        }
        return linked;
    }

    // An adapter the bus holds open belongs to a record that holds a handle.
    std::string BrokenHandleInvariant()
    {
        for (const std::string& serial : serials) {
            const int slot = SlotOf(serial);
            if (bus.IsOpen(serial) && (slot < 0 || comm->Devices[slot]->Handle == nullptr)) {
                return serial + " is held open by no record";
            }
        }
        return {};
    }

    void InjectFault()
    {
        if (Chance(kReplyFaultPercent)) {
            bus.InjectReplyFault(AnySerial(), kReplyFaults[static_cast<size_t>(Below(4))],
                                 1 + static_cast<unsigned>(Below(3)),
                                 1 + static_cast<size_t>(Below(12)));
        }
        if (Chance(driverFaultPercent)) {
            bus.FailOperation(kFailingOperations[static_cast<size_t>(Below(11))], FT_IO_ERROR,
                              static_cast<unsigned>(Below(20)),
                              1 + static_cast<unsigned>(Below(2)));
        }
        if (Chance(kTopologyPercent) && comm->AdapterCount == bus.ListedSerials().size()) {
            const std::string& serial = AnySerial();
            if (!Listed(serial)) {
                bus.Replug(serial);
            } else if (Chance(50)) {
                bus.Pull(serial);
            } else {
                // Gone in the middle of an exchange.
                bus.PullOnOperation(serial, Chance(50) ? DriverOp::Write : DriverOp::Read);
            }
        }
    }

    void Traffic()
    {
        const auto slot = static_cast<uint16_t>(Below(kMeters + 1));
        struct Query {
            const char* text;
            ResponseCode code;
        };
        static const Query kQueries[] = {
            {"Pwr?", response::OutputPower},       {"Irr?", response::Irradiance},
            {"Tmp?", response::Temperature},       {"Con?", response::Contrast},
            {"Fav?", response::FiveFreqSetPoints}, {"Num?", response::NumStoredReadings},
            {"Dat?", response::StoredReading},     {"Who?", response::Identity},
            {"RTD?", response::TimeDate},          {"SWL?", response::WaveLength}};
        if (Chance(30)) {
            const Query& query = kQueries[Below(static_cast<int>(std::size(kQueries)))];
            comm->QueueCommand(slot, query.text, query.code);
        }
        if (Chance(3) && comm->IsActive(slot)) {
            comm->SendAndWait(slot, FrameOf("SHS?"), response::HeadSerialNumber);
        }
    }

    const uint32_t seed = EnvironmentNumber("TAVRIN_SOAK_SEED", 20240611u);
    const int faultCycles =
        static_cast<int>(EnvironmentNumber("TAVRIN_SOAK_CYCLES", kDefaultFaultCycles));
    const int driverFaultPercent =
        static_cast<int>(EnvironmentNumber("TAVRIN_SOAK_DRIVER_FAULTS", kDriverFaultPercent));
    std::mt19937 random{seed};
    SimBus& bus = SimBus::Instance();
    std::unique_ptr<FtDriver> driver;
    std::unique_ptr<CTavrinComm> comm;
    std::vector<std::string> serials;
};

TEST_F(SimSoak, TableStaysSoundUnderFaultsAndEveryMeterAnswersOnceTheyStop)
{
    long linkedMeterCycles = 0;
    for (int cycle = 0; cycle < faultCycles; ++cycle) {
        InjectFault();
        Traffic();
        comm->UpdateData();
        linkedMeterCycles += LinkedMeters();
        ASSERT_EQ(BrokenTableInvariant(*comm), "") << "cycle " << cycle << ", seed " << seed;
        ASSERT_EQ(BrokenHandleInvariant(), "") << "cycle " << cycle << ", seed " << seed;
    }

    std::cout << bus.CallCount(DriverOp::Write) << " writes, " << bus.CallCount(DriverOp::Read)
              << " reads, " << bus.CallCount(DriverOp::OpenEx) << " opens under faults\n";
    if (faultCycles > 0) {
        const double linkedOnAverage = static_cast<double>(linkedMeterCycles) / faultCycles;
        const double writesPerThousand = 1000.0 * bus.CallCount(DriverOp::Write) / faultCycles;
        std::cout << linkedOnAverage << " meters linked on average, " << writesPerThousand
                  << " writes per 1000 cycles\n";
        EXPECT_GE(linkedOnAverage, kLeastLinkedOnAverage) << "seed " << seed;
        EXPECT_GE(writesPerThousand, kLeastWritesPerThousandCycles) << "seed " << seed;
    }
    bus.ClearFaults();
    for (const std::string& serial : serials) {
        if (!Listed(serial)) {
            bus.Replug(serial);
        }
    }
    // Each meter answers a synchronous "SHS?" and a queued "Tmp?" (its head sits near 24 degC).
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
        comm->UpdateData();
        for (size_t n = 0; n < kMeters; ++n) {
            const int slot = SlotOf(serials[n]);
            if (slot < 0 || !comm->IsActive(slot)) {
                continue;
            }
            CFTDIDevice& record = *comm->Devices[slot];
            const auto index = static_cast<uint16_t>(slot);
            answeredQueued[n] =
                answeredQueued[n] || (record.Temperature > 15.0f && record.Temperature < 35.0f);
            if (record.PendingCode != response::None) {
                continue;
            }
            if (!answeredAtOnce[n]) {
                record.HeadSerialNumber = 0;
                answeredAtOnce[n] =
                    comm->SendAndWait(index, FrameOf("SHS?"), response::HeadSerialNumber) == 1 &&
                    record.HeadSerialNumber == kHeadSerialNumber;
            }
            if (!answeredQueued[n] && record.QueueReadPos == record.QueueWritePos) {
                record.Temperature = 0;
                comm->QueueCommand(index, "Tmp?", response::Temperature);
            }
        }
    }
    std::cout << "every meter answered after " << cycle << " cycles\n";
    for (size_t n = 0; n < kMeters; ++n) {
        SCOPED_TRACE("meter " + serials[n] + ", seed " + std::to_string(seed));
        EXPECT_TRUE(answeredAtOnce[n]) << "no synchronous answer";
        EXPECT_TRUE(answeredQueued[n]) << "no queued answer";
    }
    EXPECT_EQ(BrokenTableInvariant(*comm), "");

    comm.reset();  // unload closes every link
    for (const std::string& serial : serials) {
        EXPECT_FALSE(bus.IsOpen(serial)) << serial;
    }
}

}  // namespace
}  // namespace tavrin
