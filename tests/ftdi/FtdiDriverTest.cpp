// The ftdi backend against emulated adapter chips: which adapters it lists, what it sets on
// the chip, the meter's lines both ways, time-outs, break, and adapters that leave the bus.
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "FtdiDriverFixture.h"
#include "fakes/MeterFixture.h"
#include "sim/ReplyText.h"

namespace tavrin::ftdi_chip::testing {
namespace {

using tavrin::testing::FrameOf;
using Clock = std::chrono::steady_clock;

class FtdiDriverTest : public FtdiDriverFixture {
protected:
    // Reads until `lines` whole lines have come or the read time-out passes with nothing.
    std::vector<std::string> ReadLines(FT_HANDLE handle, std::size_t lines)
    {
        std::string text;
        std::vector<std::string> read;
        while (read.size() < lines) {
            char buffer[64];
            DWORD got = 0;
            if (driver.FT_Read(handle, buffer, sizeof buffer, &got) != FT_OK || got == 0) {
                break;
            }
            text.append(buffer, got);
            for (std::size_t end; (end = text.find('\r')) != std::string::npos;) {
                read.push_back(text.substr(0, end + 1));
                text.erase(0, end + 1);
            }
        }
        return read;
    }

    DWORD WaitingBytes(FT_HANDLE handle)
    {
        DWORD rx = 0, tx = 0, event = 0;
        EXPECT_EQ(driver.FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
        EXPECT_EQ(event, 0u);
        return rx;
    }

    void Write(FT_HANDLE handle, const std::string& bytes)
    {
        DWORD written = 0;
        ASSERT_EQ(driver.FT_Write(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written),
                  FT_OK);
        ASSERT_EQ(written, bytes.size());
    }
};

// A reply line is its text, the text's check digits, a space and a carriage return: a line
// that has a stray status byte or misses a byte fails this.
void ExpectWellFramed(const std::string& line)
{
    ASSERT_GE(line.size(), 4u) << line;
    EXPECT_EQ(line, sim::FrameReply(line.substr(0, line.size() - 4)));
}

TEST_F(FtdiDriverTest, ListsEveryAdapterTheLibraryMayTakeInPortOrderAndNothingElse)
{
    struct Plugged {
        const char* serial;
        uint16_t vendorId;
        uint16_t productId;
    };
    const Plugged chips[] = {
        {"NV000001", 0x0403, 0xB89C},  // the meter's adapter
        {"FT000002", 0x0403, 0x6010},  // another of the vendor's chips
        {"XY000003", 0x1234, 0xB898},  // program mode: any vendor, the meter family's range
        {"FT000004", 0x0403, 0x6001},  // program mode: the vendor's generic serial product
        {"XY000005", 0x1234, 0xB8A0},  // just past the range
        {"XY000006", 0x1234, 0xB897},  // just before it
        {"XY000007", 0x1234, 0xB89F},  // the range's end
    };
    for (const Plugged& chip : chips) {
        ASSERT_TRUE(bus.Plug(MeterChip(chip.serial, chip.vendorId, chip.productId)));
    }
    ASSERT_TRUE(CountBecomes(4));
    EXPECT_EQ(ListedSerials(),
              (std::vector<std::string>{"NV000001", "XY000003", "FT000004", "XY000007"}));
    // Listing opens nothing for good and leaves every chip to the kernel's driver.
    for (const Plugged& chip : chips) {
        EXPECT_EQ(bus.KernelDriverBound(chip.serial), true) << chip.serial;
        EXPECT_EQ(bus.Claimed(chip.serial), false) << chip.serial;
    }
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(driver.FT_OpenEx(const_cast<char*>("FT000002"), FT_OPEN_BY_SERIAL_NUMBER, &handle),
              FT_DEVICE_NOT_FOUND);
}

TEST_F(FtdiDriverTest, TakesTheAdapterFromTheKernelDriverForLineWorkAndGivesItBackOnClose)
{
    ASSERT_TRUE(bus.Plug(MeterChip("NV000001")));
    FT_HANDLE handle = Open("NV000001");
    tavrin::testing::ProgramDataBlock block;
    ASSERT_EQ(driver.FT_EE_Read(handle, &block.data), FT_OK);
    EXPECT_EQ(bus.KernelDriverBound("NV000001"), true) << "reading the EEPROM moves nothing";
    FT_HANDLE second = nullptr;
    EXPECT_EQ(driver.FT_OpenEx(const_cast<char*>("NV000001"), FT_OPEN_BY_SERIAL_NUMBER, &second),
              FT_DEVICE_NOT_OPENED)
        << "one handle per adapter";

    ASSERT_EQ(driver.FT_SetBaudRate(handle, 19200), FT_OK);
    EXPECT_EQ(bus.KernelDriverBound("NV000001"), false);
    EXPECT_EQ(bus.Claimed("NV000001"), true);

    EXPECT_EQ(driver.FT_Close(handle), FT_OK);
    EXPECT_EQ(bus.KernelDriverBound("NV000001"), true);
    EXPECT_EQ(bus.Claimed("NV000001"), false);
    EXPECT_EQ(driver.FT_Close(handle), FT_INVALID_HANDLE);
    EXPECT_EQ(driver.FT_SetBaudRate(handle, 19200), FT_INVALID_HANDLE);
}

TEST_F(FtdiDriverTest, AnAdapterThatNoKernelDriverTookIsTakenAndLeftSo)
{
    ChipSetup setup = MeterChip("XY000003", 0x1234, 0xB898);
    setup.kernelDriverBinds = false;
    ASSERT_TRUE(bus.Plug(setup));
    FT_HANDLE handle = Open("XY000003");
    ASSERT_EQ(driver.FT_SetBaudRate(handle, 19200), FT_OK);
    EXPECT_EQ(bus.Claimed("XY000003"), true);
    EXPECT_EQ(driver.FT_Close(handle), FT_OK);
    EXPECT_EQ(bus.KernelDriverBound("XY000003"), false);
}

// What the library asks of the line, and what the chip must end up running.
struct LineCase {
    const char* name;
    DWORD baudRate;
    uint8_t wordLength;
    uint8_t stopBits;
    uint8_t parity;
    uint16_t flowControl;
    uint8_t xon;
    uint8_t xoff;
    uint32_t chipBaudRate;  // what the divisor the chip got really gives
};

void PrintTo(const LineCase& row, std::ostream* out)
{
    *out << row.name;
}

class FtdiLineTest : public FtdiDriverFixture, public ::testing::WithParamInterface<LineCase> {};

TEST_P(FtdiLineTest, ReachesTheChipAsAsked)
{
    const LineCase& row = GetParam();
    ASSERT_TRUE(bus.Plug(MeterChip("NV000001")));
    FT_HANDLE handle = Open("NV000001");
    ASSERT_EQ(driver.FT_SetBaudRate(handle, row.baudRate), FT_OK);
    ASSERT_EQ(driver.FT_SetDataCharacteristics(handle, row.wordLength, row.stopBits, row.parity),
              FT_OK);
    ASSERT_EQ(driver.FT_SetFlowControl(handle, row.flowControl, row.xon, row.xoff), FT_OK);

    const auto line =
        FromChip<sim::LineSettings>("NV000001", [](EmulatedChip& c) { return c.Line(); });
    EXPECT_EQ(line.baudRate, row.chipBaudRate);
    EXPECT_EQ(line.wordLength, row.wordLength);
    EXPECT_EQ(line.stopBits, row.stopBits);
    EXPECT_EQ(line.parity, row.parity);
    EXPECT_EQ(line.flowControl, row.flowControl);
    EXPECT_FALSE(line.breakOn);
    if (row.flowControl == 0x0400) {
        const auto xonXoff = FromChip<std::pair<uint8_t, uint8_t>>(
            "NV000001", [](EmulatedChip& c) { return c.XonXoff(); });
        EXPECT_EQ(xonXoff, std::make_pair(row.xon, row.xoff));
    }
    EXPECT_EQ(FromChip<unsigned>("NV000001", [](EmulatedChip& c) { return c.RefusedRequests(); }),
              0u);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FtdiLineTest,
    ::testing::Values(LineCase{"TheMetersLine", 19200, 8, 0, 0, 0x0000, 0, 0, 19200},
                      LineCase{"Baud9600SevenBitsEvenParityTwoStopBits", 9600, 7, 2, 2, 0x0000, 0,
                               0, 9600},
                      LineCase{"Baud300OddParityRtsCts", 300, 8, 0, 1, 0x0100, 0, 0, 300},
                      // 115200 has no exact divisor: the nearest one gives 115385.
                      LineCase{"Baud115200MarkParityDtrDsr", 115200, 8, 0, 3, 0x0200, 0, 0, 115385},
                      LineCase{"SpaceParityXonXoff", 19200, 7, 0, 4, 0x0400, 0x11, 0x13, 19200}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(FtdiDriverTest, RefusesLineSettingsTheChipCannotRun)
{
    ASSERT_TRUE(bus.Plug(MeterChip("NV000001")));
    FT_HANDLE handle = Open("NV000001");
    EXPECT_EQ(driver.FT_SetBaudRate(handle, 5), FT_INVALID_BAUD_RATE);
    EXPECT_EQ(driver.FT_SetDataCharacteristics(handle, 9, FT_STOP_BITS_1, FT_PARITY_NONE),
              FT_INVALID_PARAMETER);
    EXPECT_EQ(driver.FT_SetDataCharacteristics(handle, FT_BITS_8, 1, FT_PARITY_NONE),
              FT_INVALID_PARAMETER);
    EXPECT_EQ(driver.FT_SetFlowControl(handle, 0x0800, 0, 0), FT_INVALID_PARAMETER);
    EXPECT_EQ(FromChip<unsigned>("NV000001", [](EmulatedChip& c) { return c.RefusedRequests(); }),
              0u)
        << "nothing the chip cannot run is sent to it";
}

// The order of events, never a time: with a long latency timer and no event character the
// whole reply sits in the chip while the host sees nothing, until the timer hands it on; with
// the carriage return as event character, as the library sets it, the chip holds nothing and
// the host sees the reply whole.
TEST_F(FtdiDriverTest, TheChipHoldsAReplyUntilItsTimerOrItsEventCharacter)
{
    ASSERT_TRUE(bus.Plug(MeterChip("NV000001")));
    FT_HANDLE handle = Open("NV000001");
    SetUpMeterLine(handle);
    const auto held = [&] {
        return FromChip<std::size_t>("NV000001", [](EmulatedChip& c) { return c.HeldBytes(); });
    };
    ASSERT_EQ(driver.FT_SetChars(handle, 0, 0, 0, 0), FT_OK);  // as from power-on
    ASSERT_EQ(driver.FT_SetLatencyTimer(handle, 255), FT_OK);
    Write(handle, FrameOf("Pwr?"));
    const std::size_t replyBytes = held();
    ASSERT_GT(replyBytes, 0u);
    EXPECT_EQ(WaitingBytes(handle), 0u) << "the reply is in the chip, held by its timer";
    const std::vector<std::string> lines = ReadLines(handle, 1);
    ASSERT_EQ(lines.size(), 1u) << "the timer hands it on";
    EXPECT_EQ(lines[0].size(), replyBytes);

    ASSERT_EQ(driver.FT_SetChars(handle, '\r', 1, 0, 0), FT_OK);
    Write(handle, FrameOf("Pwr?"));
    EXPECT_EQ(held(), 0u);
    DWORD waiting = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while ((waiting = WaitingBytes(handle)) == 0 && Clock::now() < deadline) {
    }
    EXPECT_EQ(waiting, replyBytes) << "the whole reply at once";
    EXPECT_EQ(FromChip<uint8_t>("NV000001", [](EmulatedChip& c) { return c.LatencyTimerMs(); }),
              255);
}

TEST_F(FtdiDriverTest, ExchangesLinesWithTheMeterCountingWhatWaits)
{
    ASSERT_TRUE(bus.Plug(MeterChip("NV000001")));
    FT_HANDLE handle = Open("NV000001");
    SetUpMeterLine(handle);
    EXPECT_EQ(FromChip<uint8_t>("NV000001", [](EmulatedChip& c) { return c.LatencyTimerMs(); }), 2)
        << "short replies do not wait for the chip's 16 ms default";

    Write(handle, FrameOf("Pwr?"));
    DWORD waiting = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while ((waiting = WaitingBytes(handle)) == 0 && Clock::now() < deadline) {
    }
    ASSERT_GT(waiting, 0u);
    std::string reply(waiting, '\0');
    DWORD got = 0;
    ASSERT_EQ(driver.FT_Read(handle, reply.data(), waiting, &got), FT_OK);
    ASSERT_EQ(got, waiting);
    EXPECT_EQ(reply.rfind("Pwr=", 0), 0u) << reply;
    ExpectWellFramed(reply);
    EXPECT_EQ(WaitingBytes(handle), 0u);

    // Twelve replies in one go run over several of the chip's 64-byte packets, each of which
    // opens with two status bytes that must not reach the host.
    std::string frames;
    for (int i = 0; i < 12; ++i) {
        frames += FrameOf("Sta?");
    }
    Write(handle, frames);
    const std::vector<std::string> lines = ReadLines(handle, 12);
    ASSERT_EQ(lines.size(), 12u);
    for (const std::string& line : lines) {
        ExpectWellFramed(line);
    }

    // Purging drops what waits.
    Write(handle, FrameOf("Pwr?"));
    while (WaitingBytes(handle) == 0 && Clock::now() < deadline + std::chrono::seconds(1)) {
    }
    ASSERT_EQ(driver.FT_Purge(handle, FT_PURGE_RX), FT_OK);
    EXPECT_EQ(WaitingBytes(handle), 0u);
}

TEST_F(FtdiDriverTest, ReadsWaitNoLongerThanTheReadTimeout)
{
    ASSERT_TRUE(bus.Plug(MeterChip("NV000001")));
    FT_HANDLE handle = Open("NV000001");
    SetUpMeterLine(handle);
    char buffer[16];
    for (const DWORD timeoutMs : {0u, 150u}) {
        SCOPED_TRACE(timeoutMs);
        ASSERT_EQ(driver.FT_SetTimeouts(handle, timeoutMs, 250), FT_OK);
        DWORD got = 99;
        const auto start = Clock::now();
        EXPECT_EQ(driver.FT_Read(handle, buffer, sizeof buffer, &got), FT_OK);
        const auto waited = Clock::now() - start;
        EXPECT_EQ(got, 0u);
        EXPECT_GE(waited, std::chrono::milliseconds(timeoutMs));
        // Bounded: the wait ends with the time-out, not with some later event.
        EXPECT_LT(waited, std::chrono::milliseconds(timeoutMs + 500));
    }
}

TEST_F(FtdiDriverTest, BreakHoldsTheLineAndWakesTheMeter)
{
    ASSERT_TRUE(bus.Plug(MeterChip("NV000001")));
    bus.WithChip("NV000001",
                 [](EmulatedChip& c) { c.Meter().State().power = sim::PowerState::Asleep; });
    FT_HANDLE handle = Open("NV000001");
    SetUpMeterLine(handle);
    ASSERT_EQ(driver.FT_SetBreakOn(handle), FT_OK);
    EXPECT_TRUE(FromChip<bool>("NV000001", [](EmulatedChip& c) { return c.Line().breakOn; }));
    ASSERT_EQ(driver.FT_SetBreakOff(handle), FT_OK);
    bus.WithChip("NV000001", [](EmulatedChip& c) {
        EXPECT_FALSE(c.Line().breakOn);
        EXPECT_EQ(c.BreaksSent(), 1u);
        EXPECT_EQ(c.Meter().State().power, sim::PowerState::On);
        EXPECT_EQ(c.Line().baudRate, 19200u) << "the break leaves the line as it was";
    });
}

TEST_F(FtdiDriverTest, AnAdapterPulledOutShowsAsRemoved)
{
    ASSERT_TRUE(bus.Plug(MeterChip("NV000001")));
    ASSERT_TRUE(bus.Plug(MeterChip("NV000002")));
    FT_HANDLE held = Open("NV000001");
    SetUpMeterLine(held);
    FT_HANDLE opened = Open("NV000002");  // opened only: no receive queue tells it

    ASSERT_TRUE(bus.Pull("NV000001"));
    ASSERT_TRUE(bus.Pull("NV000002"));
    for (FT_HANDLE handle : {held, opened}) {
        DWORD rx = 9, tx = 9, event = 0;
        EXPECT_EQ(driver.FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
        EXPECT_EQ(event, FT_EVENT_REMOVED);
        EXPECT_EQ(rx, 0u);
        DWORD moved = 0;
        EXPECT_NE(driver.FT_Write(handle, "Sta?40\r", 7, &moved), FT_OK);
        char buffer[8];
        EXPECT_NE(driver.FT_Read(handle, buffer, sizeof buffer, &moved), FT_OK);
        EXPECT_EQ(driver.FT_Close(handle), FT_OK);
    }
    EXPECT_TRUE(CountBecomes(0));

    ASSERT_TRUE(bus.Replug("NV000001"));
    ASSERT_TRUE(CountBecomes(1));
    FT_HANDLE again = Open("NV000001");
    SetUpMeterLine(again);
    Write(again, FrameOf("Sta?"));
    EXPECT_EQ(ReadLines(again, 1).size(), 1u);
}

TEST_F(FtdiDriverTest, PortCycleResetsTheAdapterWhichTheNextCountMisses)
{
    ASSERT_TRUE(bus.Plug(MeterChip("NV000001")));
    FT_HANDLE handle = Open("NV000001");
    SetUpMeterLine(handle);
    ASSERT_EQ(driver.FT_CyclePort(handle), FT_OK);

    DWORD count = 9;
    ASSERT_EQ(driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(count, 0u) << "the count right after the cycle misses the adapter";
    EXPECT_TRUE(CountBecomes(1));
    DWORD rx = 0, tx = 0, event = 0;
    EXPECT_EQ(driver.FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
    EXPECT_EQ(event, FT_EVENT_REMOVED) << "the cycled handle is dead";
    EXPECT_EQ(driver.FT_Close(handle), FT_OK);
    EXPECT_EQ(bus.KernelDriverBound("NV000001"), true);

    // The reset put the chip back to its power-on line; opened anew it is set up again.
    EXPECT_EQ(FromChip<uint32_t>("NV000001", [](EmulatedChip& c) { return c.Line().baudRate; }),
              9600u);
    FT_HANDLE again = Open("NV000001");
    SetUpMeterLine(again);
    Write(again, FrameOf("Sta?"));
    EXPECT_EQ(ReadLines(again, 1).size(), 1u);
}

}  // namespace
}  // namespace tavrin::ftdi_chip::testing
