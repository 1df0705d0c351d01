// The d2xx backend, the library's default on Windows, over a stand-in ftd2xx.dll of our own:
// the driver's operations, with the driver's names and convention, over the simulated bus of
// the TavrinSim.dll that this program links too. So the test arranges adapters on the bus and
// sees them only through the library's exports, which reach them through ftd2xx.dll.
//
// The program runs once per folder that CTest prepares, each with its copy of the program,
// TavrinComm.dll and TavrinSim.dll (tests/windows/CMakeLists.txt):
//   driver/    the stand-in ftd2xx.dll beside them              D2xxDriverTest.*
//   lacking/   one that lacks FT_CyclePort                      LackingOperationTest.*
//   no-driver/ none; the program runs in a current folder that holds one, and PATH leads to
//              the driver/ folder                               NoDriverTest.*
//   no-set-chars/ one that lacks FT_SetChars                    WithoutSetCharsTest.*
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "drivers/d2xx/VendorLibrary.h"
#include "fakes/ProgramDataBlock.h"
#include "integration/SimMeterFixture.h"

namespace tavrin::integration {
namespace {

using sim::DriverOp;

// The folder of a loaded module, or empty when it is not loaded.
std::wstring FolderOfLoaded(const wchar_t* module)
{
    const HMODULE handle = ::GetModuleHandleW(module);
    if (handle == nullptr) {
        return {};
    }
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(handle, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

// Polling cycles enough for the scan to take in every listed adapter.
void PollAWhile()
{
    Cycles(5);
}

class D2xxDriverTest : public SimMeterFixture {
protected:
    // The library's own default backend: no TAVRIN_DRIVER, no settings written.
    void SetUp() override
    {
        ASSERT_EQ(std::getenv("TAVRIN_DRIVER"), nullptr) << "the test is about the default";
        Attach("meter=D2XX0001;meter=D2XX0002;pace=off");
    }
};

TEST_F(D2xxDriverTest, TheDriverLibraryComesFromTheProgramsFolder)
{
    EXPECT_EQ(FolderOfLoaded(L"ftd2xx.dll"), FolderOfLoaded(nullptr));
}

TEST_F(D2xxDriverTest, AdaptersAreListedAndOpenedBySerialNumberWithTheMetersLine)
{
    EXPECT_EQ(GetNumDevicesConnected(), 2);
    for (const char* serial : {"D2XX0001", "D2XX0002"}) {
        SCOPED_TRACE(serial);
        EXPECT_TRUE(Bus().IsOpen(serial));
        const auto line = Bus().Line(serial);
        ASSERT_TRUE(line.has_value());
        EXPECT_TRUE(line->MatchesMeter());
        EXPECT_EQ(line->readTimeoutMs, 1000u);
        EXPECT_EQ(line->writeTimeoutMs, 250u);
        EXPECT_TRUE(line->hold.eventCharEnabled);
        EXPECT_EQ(line->hold.eventChar, '\r');
        EXPECT_EQ(line->hold.latencyTimerMs, 2);
    }
    DeviceInformation info{};
    ASSERT_EQ(GetInformation(1, &info), 1);
    EXPECT_STREQ(info.SerialNumber, "D2XX0002");
}

TEST_F(D2xxDriverTest, EveryOperationReachesTheAdapter)
{
    ASSERT_TRUE(Quiet());
    uint16_t serialNumber = 0;
    ASSERT_EQ(RequestSN(0, &serialNumber), 1);  // write, status, read, purge
    EXPECT_EQ(serialNumber, MeterState().serialNumber);

    testing::ProgramDataBlock block;
    ASSERT_EQ(ReadEEProm(0, &block.data), 1);
    EXPECT_STREQ(block.serialNumber, "D2XX0001");
    std::strcpy(block.description, "Bench meter");
    ASSERT_EQ(UpdateEEProm(0, &block.data), 1);
    EXPECT_EQ(Bus().Eeprom("D2XX0001")->description, "Bench meter");

    EXPECT_EQ(WakeRadiometer(0), 0);  // break on, break off
    EXPECT_EQ(CyclePort(0), 0);       // the adapter re-enumerates; its record is closed
    ASSERT_TRUE(PollUntil([] { return DeviceActive(0) == 0; }));
    ASSERT_TRUE(PollUntil([] { return DeviceActive(0) == 1 && GetNumDevicesConnected() == 2; }));

    const struct {
        const char* name;
        DriverOp op;
    } operations[] = {
        {"FT_ListDevices", DriverOp::ListDevices},
        {"FT_OpenEx", DriverOp::OpenEx},
        {"FT_Close", DriverOp::Close},
        {"FT_EE_Read", DriverOp::EE_Read},
        {"FT_EE_Program", DriverOp::EE_Program},
        {"FT_SetBaudRate", DriverOp::SetBaudRate},
        {"FT_SetDataCharacteristics", DriverOp::SetDataCharacteristics},
        {"FT_SetFlowControl", DriverOp::SetFlowControl},
        {"FT_Purge", DriverOp::Purge},
        {"FT_SetTimeouts", DriverOp::SetTimeouts},
        {"FT_GetStatus", DriverOp::GetStatus},
        {"FT_Read", DriverOp::Read},
        {"FT_Write", DriverOp::Write},
        {"FT_SetBreakOn", DriverOp::SetBreakOn},
        {"FT_SetBreakOff", DriverOp::SetBreakOff},
        {"FT_CyclePort", DriverOp::CyclePort},
        {"FT_SetChars", DriverOp::SetChars},
        {"FT_SetLatencyTimer", DriverOp::SetLatencyTimer},
    };
    static_assert(std::size(operations) == sim::kDriverOpCount);
    for (const auto& operation : operations) {
        EXPECT_GT(Bus().CallCount(operation.op), 0u) << operation.name << " was never called";
    }
}

TEST_F(D2xxDriverTest, APulledAdapterLeavesTheTableAndComesBack)
{
    ASSERT_TRUE(Bus().Pull("D2XX0001"));
    ASSERT_TRUE(PollUntil([] { return DeviceActive(0) == 0; }));
    EXPECT_EQ(GetNumDevicesConnected(), 1);
    EXPECT_EQ(DeviceActive(1), 1);

    ASSERT_TRUE(Bus().Replug("D2XX0001"));
    ASSERT_TRUE(PollUntil([] { return GetNumDevicesConnected() == 2; }));
    EXPECT_TRUE(Bus().IsOpen("D2XX0001"));
}

// Without a usable driver library the library still loads, lists no adapters and never calls
// into a driver.
class WithoutUsableDriver : public ::testing::Test {
protected:
    static sim::SimBus& Bus() { return sim::SimBus::Instance(); }

    void SetUp() override
    {
        ASSERT_EQ(std::getenv("TAVRIN_DRIVER"), nullptr) << "the test is about the default";
        Bus().Configure(sim::ParseSimConfig("meter=D2XX0001;pace=off"));
        // What earlier runs left in the trace file; the backend is picked only once the test
        // polls.
        if (const char* path = std::getenv("TAVRIN_TRACE")) {
            std::ifstream file(path, std::ios::ate);
            s_traceBefore = file ? static_cast<std::size_t>(file.tellg()) : 0;
        }
    }

    static void ExpectNoAdapter()
    {
        PollAWhile();
        EXPECT_EQ(GetNumDevicesConnected(), 0);
        EXPECT_EQ(DeviceActive(0), 0);
        EXPECT_EQ(Bus().CallCount(DriverOp::ListDevices), 0u);
        EXPECT_EQ(::GetModuleHandleW(L"ftd2xx.dll"), nullptr) << "a driver library is loaded";
    }

    // The library's trace (TAVRIN_TRACE) says once in this run what is wrong and how to install
    // the driver, in the tool's words.
    static void ExpectTraceSaysOnce(const d2xx::LibraryProblem& expected)
    {
        const char* path = std::getenv("TAVRIN_TRACE");
        ASSERT_NE(path, nullptr);
        std::ifstream file(path);
        file.seekg(static_cast<std::streamoff>(s_traceBefore));
        const std::string trace((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        const std::string line = "d2xx: " + expected.problem + ": " + expected.fix;
        const std::size_t first = trace.find(line);
        EXPECT_NE(first, std::string::npos) << trace;
        EXPECT_EQ(trace.find(line, first + 1), std::string::npos) << "said more than once";
    }

    static inline std::size_t s_traceBefore = 0;
};

class LackingOperationTest : public WithoutUsableDriver {};

TEST_F(LackingOperationTest, ADriverLibraryWithoutOneOperationIsLetGo)
{
    ExpectNoAdapter();
    ExpectTraceSaysOnce(d2xx::VendorLibraryLacksOperations());
}

// An older driver library without FT_SetChars: meters open and answer all the same, with the
// chip's latency timer still set.
class WithoutSetCharsTest : public SimMeterFixture {
protected:
    void SetUp() override { Attach("meter=D2XX0001;pace=off"); }
};

TEST_F(WithoutSetCharsTest, MetersOpenAndAnswer)
{
    ASSERT_EQ(GetNumDevicesConnected(), 1);
    EXPECT_EQ(Bus().CallCount(DriverOp::SetChars), 0u);
    const auto line = Bus().Line("D2XX0001");
    ASSERT_TRUE(line.has_value());
    EXPECT_FALSE(line->hold.eventCharEnabled);
    EXPECT_EQ(line->hold.latencyTimerMs, 2);
    ASSERT_TRUE(Quiet());
    uint16_t serialNumber = 0;
    ASSERT_EQ(RequestSN(0, &serialNumber), 1);
    EXPECT_EQ(serialNumber, MeterState().serialNumber);
}

class NoDriverTest : public WithoutUsableDriver {};

TEST_F(NoDriverTest, ADriverLibraryInTheCurrentFolderOrOnThePathIsNeverLoaded)
{
    // The ordinary search order would find one, in the current folder and on PATH.
    wchar_t found[MAX_PATH] = {};
    ASSERT_NE(::SearchPathW(nullptr, L"ftd2xx.dll", nullptr, MAX_PATH, found, nullptr), 0u);
    ExpectNoAdapter();
    ExpectTraceSaysOnce(d2xx::VendorLibraryDoesNotLoad(ERROR_MOD_NOT_FOUND));

    char text[32] = {};
    EXPECT_EQ(GetDeviceName(0, text, sizeof text), 1);
    EXPECT_STREQ(text, "No Device Found!");
}

}  // namespace
}  // namespace tavrin::integration
