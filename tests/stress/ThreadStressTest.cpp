// Several host threads call the library at once, as a GUI with a worker thread or a script
// with a plotting thread does: one runs the polling cycle, others call queued, synchronous,
// name and table exports, while simulated meters are pulled out and plugged back in. Every
// call must take its turn (the ThreadSanitizer build reports any data race), and the traffic
// of the meter that stays must add up: every queued command the library accepted reached the
// meter once, every refused one never did, and every line the meter answered was received
// and decoded once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "TavrinComm.h"
#include "sim/bus/SimBus.h"

namespace tavrin::stress {
namespace {

using namespace std::chrono_literals;

// How long the threads call at once. A meter plugged back in holds the library for the
// scan's pauses (500 ms per attached adapter), so the storm has one plug among its pulls.
constexpr auto kStorm = 5s;
constexpr auto kPlugPause = 1s;
// The steady meter is plugged first (slot 0) and never pulled: its traffic is counted. The
// others come and go, through slots 1 to 3. Callers call slots 0 to 4, so also one that
// never holds a meter.
const std::string kSteady = "STEADY01";
const std::vector<std::string> kComing = {"COMING01", "COMING02"};
constexpr uint16_t kCalledSlots = 5;
constexpr uint16_t kSteadySlot = 0;
// Cycles that carry every command still queued after the storm (a queue holds 29).
constexpr int kDrainCycles = 200;

sim::SimBus& Bus()
{
    return sim::SimBus::Instance();
}

// Calls on the steady meter that the library accepted, by the command they send.
struct Accepted {
    std::atomic<unsigned> power{0};       // GetOutputPower, queued "Pwr?"
    std::atomic<unsigned> irradiance{0};  // RequestIrradiance, queued "Irr?"
    std::atomic<unsigned> options{0};     // SetFiveFreqSetPoints, queued "Fav="
    std::atomic<unsigned> serial{0};      // RequestSN, answered "S/N?"
    std::atomic<unsigned> headSerial{0};  // GetHeadSerialNumber, answered "SHS?"
};

void CountIfSteady(uint16_t slot, int32_t result, std::atomic<unsigned>& count)
{
    if (slot == kSteadySlot && result == 1) {
        ++count;
    }
}

// Runs `step` with a rising number until `stop` is set.
std::thread Repeat(const std::atomic<bool>& stop, std::function<void(unsigned)> step)
{
    return std::thread([&stop, step = std::move(step)] {
        for (unsigned n = 0; !stop; ++n) {
            step(n);
        }
    });
}

std::vector<std::string> TraceLinesSince(const std::filesystem::path& file, std::streamoff offset,
                                         const std::string& about)
{
    std::ifstream in(file);
    in.seekg(offset);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.find(about) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

unsigned CountContaining(const std::vector<std::string>& lines, const std::string& part)
{
    unsigned count = 0;
    for (const std::string& line : lines) {
        count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

bool AllAttached()
{
    return GetNumDevicesConnected() == 3 && DeviceActive(kSteadySlot) == 1;
}

TEST(ThreadStress, CallsTakeTurnsAndTheTrafficAddsUp)
{
    const char* driver = std::getenv("TAVRIN_DRIVER");
    const char* trace = std::getenv("TAVRIN_TRACE");
    ASSERT_TRUE(driver != nullptr && std::string_view(driver) == "sim" && trace != nullptr &&
                std::getenv("XDG_CONFIG_HOME") != nullptr)
        << "run through CTest: TAVRIN_DRIVER=sim, TAVRIN_TRACE=<file> and XDG_CONFIG_HOME";
    const std::filesystem::path traceFile(trace);
    std::error_code error;
    const auto traceStart =
        static_cast<std::streamoff>(std::filesystem::file_size(traceFile, error));

    Bus().Configure(sim::ParseSimConfig("pace=off;meter=" + kSteady + ";meter=" + kComing[0] +
                                        ";meter=" + kComing[1]));
    for (int cycle = 0; cycle < 50 && !AllAttached(); ++cycle) {
        UpdateData();
    }
    ASSERT_TRUE(AllAttached());

    Accepted accepted;
    std::atomic<unsigned> pulls{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    // The host's timer: the polling cycle every millisecond.
    threads.push_back(Repeat(stop, [](unsigned) {
        UpdateData();
        std::this_thread::sleep_for(500us);
    }));
    // A meter pulled out and plugged back in, then the other one pulled out.
    threads.emplace_back([&] {
        std::this_thread::sleep_for(kPlugPause);
        Bus().Pull(kComing[0]);
        ++pulls;
        std::this_thread::sleep_for(kPlugPause);
        Bus().Replug(kComing[0]);
        std::this_thread::sleep_for(kPlugPause);
        Bus().Pull(kComing[1]);
        ++pulls;
    });
    // Two threads of queued calls: values handed out, commands queued or refused.
    for (int caller = 0; caller < 2; ++caller) {
        threads.push_back(Repeat(stop, [&](unsigned n) {
            const auto slot = static_cast<uint16_t>(n % kCalledSlots);
            float value = 0;
            CountIfSteady(slot, GetOutputPower(slot, &value), accepted.power);
            CountIfSteady(slot, RequestIrradiance(slot, &value), accepted.irradiance);
            const auto option = static_cast<uint16_t>(n % 5);
            const auto wavelength = static_cast<uint16_t>(400 + n % 50);
            CountIfSteady(slot, SetFiveFreqSetPoints(slot, option, wavelength), accepted.options);
            std::this_thread::sleep_for(5ms);
        }));
    }
    // Synchronous exchanges, which hold the library for their whole wait (at least 100 ms).
    threads.push_back(Repeat(stop, [&](unsigned n) {
        const auto slot = static_cast<uint16_t>(n % (kCalledSlots - 1));
        uint16_t number = 0;
        CountIfSteady(slot, RequestSN(slot, &number), accepted.serial);
        CountIfSteady(slot, GetHeadSerialNumber(slot, &number), accepted.headSerial);
        std::this_thread::sleep_for(20ms);
    }));
    // Names and the table.
    threads.push_back(Repeat(stop, [](unsigned n) {
        const auto slot = static_cast<uint16_t>(n % kCalledSlots);
        char name[64] = {};
        GetDeviceName(slot, name, sizeof name);
        if (n % 16 == 0) {
            const std::string wanted = "Bench " + std::to_string(n % 7);
            SetDeviceName(slot, wanted.c_str(), static_cast<uint16_t>(wanted.size()));
        }
        DeviceInformation info{};
        GetInformation(slot, &info);
        int32_t bits[6] = {};
        GetUnitStatus(slot, &bits[0], &bits[1], &bits[2], &bits[3], &bits[4], &bits[5]);
        EXPECT_LE(GetNumDevicesConnected(), 3);
        DeviceActive(slot);
        std::this_thread::sleep_for(500us);
    }));

    std::this_thread::sleep_for(kStorm);
    stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }

    // Every meter back, and every command still queued for the steady meter carried out.
    for (const std::string& serial : kComing) {
        Bus().Replug(serial);
    }
    for (int cycle = 0; cycle < kDrainCycles; ++cycle) {
        UpdateData();
    }
    // The meter answers at once, so a cycle after which nothing waits to be read leaves no
    // reply outstanding.
    for (int cycle = 0; cycle < kDrainCycles && DataReady(kSteadySlot) != 0; ++cycle) {
        UpdateData();
    }
    EXPECT_TRUE(AllAttached());
    EXPECT_GE(pulls, 2u);
    EXPECT_GT(accepted.power, 0u);
    EXPECT_GT(accepted.serial, 0u);

    sim::MeterState steady;
    ASSERT_TRUE(Bus().WithMeter(kSteady, [&](sim::MeterEmulator& m) { steady = m.State(); }));
    const std::map<std::string, unsigned>& heard = steady.commandsHeard;
    const auto times = [&](const std::string& command) {
        const auto it = heard.find(command);
        return it == heard.end() ? 0u : it->second;
    };
    EXPECT_EQ(times("Pwr?"), accepted.power);
    EXPECT_EQ(times("Irr?"), accepted.irradiance);
    EXPECT_EQ(times("Fav="), accepted.options);
    EXPECT_EQ(times("S/N?"), accepted.serial);
    EXPECT_EQ(times("SHS?"), accepted.headSerial);

    // The library's side, from its trace: one frame written per line the meter answered, and
    // each answer received and decoded once, none refused, none given up.
    const std::vector<std::string> lines =
        TraceLinesSince(traceFile, traceStart, "slot 0 " + kSteady + ": ");
    EXPECT_EQ(CountContaining(lines, ": wrote "), steady.linesAnswered);
    EXPECT_EQ(CountContaining(lines, ": received "), steady.linesAnswered);
    EXPECT_EQ(CountContaining(lines, ": refused "), 0u);
    EXPECT_EQ(CountContaining(lines, ": no reply "), 0u);
    DeviceInformation info{};
    ASSERT_EQ(GetInformation(kSteadySlot, &info), 1);
    EXPECT_EQ(info.UnexpectedReplyCount, 0u);

    std::cout << "steady meter: " << steady.linesAnswered << " lines answered; accepted "
              << accepted.power << " Pwr?, " << accepted.irradiance << " Irr?, " << accepted.options
              << " Fav=, " << accepted.serial << " S/N?, " << accepted.headSerial << " SHS?; "
              << pulls << " pulls\n";
}

}  // namespace
}  // namespace tavrin::stress
