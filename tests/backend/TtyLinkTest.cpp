// One adapter's line through the tty backend: exclusive ports, reads and writes with their
// time-outs, queue counts, purge, line settings, and adapters that go away.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "FakeTtySystem.h"
#include "TtyTestHelpers.h"

namespace tavrin::test {
namespace {

class TtyLinkTest : public ::testing::Test {
protected:
    void SetUp() override { system.Add({.name = "ttyUSB0", .serialNumber = "METER1"}); }

    FT_HANDLE OpenMeter(FtDriver& on) { return OpenBySerial(on, "METER1"); }
    int Meter() const { return system.Master("ttyUSB0"); }

    FakeTtySystem system;
    TtyDriver driver{system.Roots()};
};

TEST_F(TtyLinkTest, PortHeldByOneHandleIsRefusedToAnotherInThisProcess)
{
    const FT_HANDLE first = OpenMeter(driver);
    ASSERT_EQ(ConfigureLine(driver, first), FT_OK);

    TtyDriver otherDriver(system.Roots());
    const FT_HANDLE sameDriver = OpenMeter(driver);
    const FT_HANDLE secondDriver = OpenMeter(otherDriver);
    for (auto [on, handle] : {std::pair{&driver, sameDriver}, {&otherDriver, secondDriver}}) {
        SCOPED_TRACE(on == &driver ? "same driver" : "second driver");
        EXPECT_NE(on->FT_SetBaudRate(handle, 19200), FT_OK);
        EXPECT_NE(on->FT_Purge(handle, FT_PURGE_RX), FT_OK);
        DWORD written = 0;
        EXPECT_NE(on->FT_Write(handle, "x", 1, &written), FT_OK);
        char byte;
        DWORD read = 0;
        EXPECT_NE(on->FT_Read(handle, &byte, 1, &read), FT_OK);
        EXPECT_NE(on->FT_SetBreakOn(handle), FT_OK);
        EXPECT_NE(on->FT_CyclePort(handle), FT_OK);
    }
    // The holder's line is undisturbed, and once it lets go the port is free again.
    DWORD written = 0;
    EXPECT_EQ(driver.FT_Write(first, "ok", 2, &written), FT_OK);
    EXPECT_EQ(ReadFromMaster(Meter(), 2), "ok");
    EXPECT_EQ(driver.FT_Close(first), FT_OK);
    EXPECT_EQ(ConfigureLine(otherDriver, secondDriver), FT_OK);
}

TEST_F(TtyLinkTest, PortHeldByOneProcessIsRefusedToAnother)
{
    auto configureInChild = [this] {
        const pid_t child = fork();
        if (child == 0) {
            TtyDriver childDriver(system.Roots());
            FT_HANDLE handle = nullptr;
            char serial[] = "METER1";
            if (childDriver.FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle) != FT_OK)
                _exit(2);
            _exit(ConfigureLine(childDriver, handle) == FT_OK ? 0 : 1);
        }
        int status = -1;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const FT_HANDLE held = OpenMeter(driver);
    ASSERT_EQ(ConfigureLine(driver, held), FT_OK);
    EXPECT_EQ(configureInChild(), 1) << "the child configured a port this process holds";
    EXPECT_EQ(driver.FT_Close(held), FT_OK);
    EXPECT_EQ(configureInChild(), 0);
}

TEST_F(TtyLinkTest, WriteAndReadCarryRawBytesAndReadStopsAtItsTimeout)
{
    const FT_HANDLE handle = OpenMeter(driver);
    ASSERT_EQ(ConfigureLine(driver, handle), FT_OK);

    // Carriage returns, line feeds and control bytes pass untouched both ways.
    const std::string frame = std::string("Pwr?A7\r\n\x03\x7f", 10);
    DWORD written = 0;
    ASSERT_EQ(driver.FT_Write(handle, frame.data(), static_cast<DWORD>(frame.size()), &written),
              FT_OK);
    EXPECT_EQ(written, frame.size());
    EXPECT_EQ(ReadFromMaster(Meter(), frame.size()), frame);

    const std::string reply = std::string("Pwr=x1.5E-3\r\x03", 13);
    WriteToMaster(Meter(), reply);
    char buffer[64] = {};
    DWORD got = 0;
    ASSERT_EQ(driver.FT_Read(handle, buffer, static_cast<DWORD>(reply.size()), &got), FT_OK);
    EXPECT_EQ(std::string(buffer, got), reply);

    // Fewer bytes than asked for: the read gives up at its time-out with what came.
    ASSERT_EQ(driver.FT_SetTimeouts(handle, 50, 250), FT_OK);
    WriteToMaster(Meter(), "abc");
    ASSERT_EQ(WaitForReceived(driver, handle, 3), 3u);
    ASSERT_EQ(driver.FT_Read(handle, buffer, sizeof buffer, &got), FT_OK);
    EXPECT_EQ(std::string(buffer, got), "abc");
    // Nothing at all, with a time-out of 0: back at once with nothing.
    ASSERT_EQ(driver.FT_SetTimeouts(handle, 0, 250), FT_OK);
    ASSERT_EQ(driver.FT_Read(handle, buffer, sizeof buffer, &got), FT_OK);
    EXPECT_EQ(got, 0u);
}

// A pseudo-terminal has no latency timer: the low-latency request fails there quietly, and the
// line works on. The tty offers no event character at all.
TEST_F(TtyLinkTest, TheChipSettingsOnAPseudoTerminalLeaveTheLineWorking)
{
    const FT_HANDLE handle = OpenMeter(driver);
    ASSERT_EQ(ConfigureLine(driver, handle), FT_OK);
    EXPECT_EQ(driver.FT_SetLatencyTimer(handle, 2), FT_OK);
    EXPECT_EQ(driver.FT_SetChars(handle, '\r', 1, 0, 0), FT_NOT_SUPPORTED);
    DWORD written = 0;
    ASSERT_EQ(driver.FT_Write(handle, "Sta?", 4, &written), FT_OK);
    EXPECT_EQ(ReadFromMaster(Meter(), 4), "Sta?");
    WriteToMaster(Meter(), "Sta=x0131 \r");
    ASSERT_EQ(WaitForReceived(driver, handle, 11), 11u);
}

TEST_F(TtyLinkTest, WriteThatCannotDrainStopsAtItsTimeoutWithThePartWritten)
{
    const FT_HANDLE handle = OpenMeter(driver);
    ASSERT_EQ(ConfigureLine(driver, handle), FT_OK);
    ASSERT_EQ(driver.FT_SetTimeouts(handle, 1000, 20), FT_OK);
    // The meter's side never reads, so the line's buffers fill up.
    const std::vector<char> flood(1 << 20, 'x');
    DWORD written = 0;
    EXPECT_EQ(driver.FT_Write(handle, flood.data(), static_cast<DWORD>(flood.size()), &written),
              FT_OK);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, flood.size());
}

TEST_F(TtyLinkTest, StatusCountsWaitingBytesAndPurgeEmptiesThem)
{
    const FT_HANDLE handle = OpenMeter(driver);
    ASSERT_EQ(ConfigureLine(driver, handle), FT_OK);
    DWORD rx = 0xBABABABA, tx = 0xBABABABA, event = 0xBABABABA;
    ASSERT_EQ(driver.FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
    EXPECT_EQ(rx, 0u);
    EXPECT_EQ(tx, 0u);
    EXPECT_EQ(event, 0u);

    WriteToMaster(Meter(), "Sta=x0301");
    EXPECT_EQ(WaitForReceived(driver, handle, 9), 9u);

    ASSERT_EQ(driver.FT_Purge(handle, FT_PURGE_RX), FT_OK);
    ASSERT_EQ(driver.FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
    EXPECT_EQ(rx, 0u);
    ASSERT_EQ(driver.FT_SetTimeouts(handle, 0, 250), FT_OK);
    char buffer[16];
    DWORD got = 99;
    ASSERT_EQ(driver.FT_Read(handle, buffer, sizeof buffer, &got), FT_OK);
    EXPECT_EQ(got, 0u);
}

// The status query fetches what the line holds, so that a reply it finds costs no second
// system call: a read hands those bytes out first and then goes on with the line, and bytes
// fetched before the line hung up are still handed out before the hang-up shows.
TEST_F(TtyLinkTest, BytesTheStatusFetchedComeFirstAndOutliveAHangUp)
{
    const FT_HANDLE handle = OpenMeter(driver);
    ASSERT_EQ(ConfigureLine(driver, handle), FT_OK);
    ASSERT_EQ(driver.FT_SetTimeouts(handle, 500, 250), FT_OK);
    WriteToMaster(Meter(), "Pwr=");
    ASSERT_EQ(WaitForReceived(driver, handle, 4), 4u);
    WriteToMaster(Meter(), "x3F80");
    char buffer[16] = {};
    DWORD got = 0;
    ASSERT_EQ(driver.FT_Read(handle, buffer, 9, &got), FT_OK);
    EXPECT_EQ(std::string(buffer, got), "Pwr=x3F80");

    WriteToMaster(Meter(), "0000");
    ASSERT_EQ(WaitForReceived(driver, handle, 4), 4u);
    system.HangUp("ttyUSB0");
    DWORD rx = 0, tx = 0, event = 0;
    ASSERT_EQ(driver.FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
    EXPECT_EQ(rx, 4u);
    ASSERT_EQ(driver.FT_Read(handle, buffer, 4, &got), FT_OK);
    EXPECT_EQ(std::string(buffer, got), "0000");
    EXPECT_NE(driver.FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
}

TEST_F(TtyLinkTest, LineSettingsReachTheTerminal)
{
    const FT_HANDLE handle = OpenMeter(driver);
    ASSERT_EQ(driver.FT_SetBaudRate(handle, 9600), FT_OK);
    ASSERT_EQ(driver.FT_SetDataCharacteristics(handle, 7, 2, 2), FT_OK);  // 7 bits, 2 stop, even
    ASSERT_EQ(driver.FT_SetFlowControl(handle, 0x0100, 0, 0), FT_OK);     // RTS/CTS
    EXPECT_EQ(driver.FT_SetBaudRate(handle, 12345), FT_INVALID_BAUD_RATE);
    EXPECT_EQ(driver.FT_SetDataCharacteristics(handle, 9, 0, 0), FT_INVALID_PARAMETER);
    EXPECT_EQ(driver.FT_SetFlowControl(handle, 0x0200, 0, 0), FT_INVALID_PARAMETER);

    // A second look at the terminal; only a privileged user gets past the exclusive mode.
    const int look = open(system.SlavePath("ttyUSB0").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (look < 0)
        GTEST_SKIP() << "the terminal cannot be inspected while it is held";
    termios seen{};
    ASSERT_EQ(tcgetattr(look, &seen), 0);
    EXPECT_EQ(cfgetospeed(&seen), B9600);
    // A pseudo-terminal always carries 8 bits without parity, so only these two show.
    EXPECT_EQ(seen.c_cflag & (CSTOPB | CRTSCTS), tcflag_t{CSTOPB | CRTSCTS});
    EXPECT_EQ(seen.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(seen.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(seen.c_oflag & OPOST, 0u);

    ASSERT_EQ(ConfigureLine(driver, handle), FT_OK);
    ASSERT_EQ(tcgetattr(look, &seen), 0);
    EXPECT_EQ(cfgetospeed(&seen), B19200);
    EXPECT_EQ(seen.c_cflag & (CSIZE | CSTOPB | PARENB | CRTSCTS), tcflag_t{CS8});
    EXPECT_NE(seen.c_cflag & CLOCAL, 0u);
    close(look);
}

TEST_F(TtyLinkTest, BreakTogglesAndCyclePortFailsWithoutAUsbNode)
{
    const FT_HANDLE handle = OpenMeter(driver);
    EXPECT_EQ(driver.FT_SetBreakOn(handle), FT_OK);
    EXPECT_EQ(driver.FT_SetBreakOff(handle), FT_OK);
    EXPECT_NE(driver.FT_CyclePort(handle), FT_OK);  // no <dev>/bus/usb here
}

TEST_F(TtyLinkTest, ClosedHandleIsRefusedEverywhere)
{
    const FT_HANDLE handle = OpenMeter(driver);
    ASSERT_EQ(ConfigureLine(driver, handle), FT_OK);
    ASSERT_EQ(driver.FT_Close(handle), FT_OK);
    char buffer[8];
    DWORD a = 0, b = 0, c = 0;
    FT_PROGRAM_DATA data{};
    const std::vector<std::pair<const char*, std::function<FT_STATUS()>>> operations = {
        {"Close", [&] { return driver.FT_Close(handle); }},
        {"EE_Read", [&] { return driver.FT_EE_Read(handle, &data); }},
        {"SetBaudRate", [&] { return driver.FT_SetBaudRate(handle, 19200); }},
        {"SetTimeouts", [&] { return driver.FT_SetTimeouts(handle, 1, 1); }},
        {"GetStatus", [&] { return driver.FT_GetStatus(handle, &a, &b, &c); }},
        {"Read", [&] { return driver.FT_Read(handle, buffer, 1, &a); }},
        {"Write", [&] { return driver.FT_Write(handle, buffer, 1, &a); }},
        {"SetBreakOn", [&] { return driver.FT_SetBreakOn(handle); }},
        {"CyclePort", [&] { return driver.FT_CyclePort(handle); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_EQ(operation(), FT_INVALID_HANDLE);
    }
}

// An adapter that goes away: the status query fails, so the library's removal pass finds it.
// A held port costs its status query one ioctl, so that query sees at once only what the line
// itself shows (a pulled adapter hangs its line up); a change in sysfs or at the node alone
// shows once the adapters have been listed again, as every polling cycle does before its
// removal pass. A handle that does not hold its node yet looks in sysfs every time.
enum class SeenBy { TheLine, TheNextListing, EveryQuery };

struct Disappearance {
    const char* name;
    void (FakeTtySystem::*happen)(const std::string&);
    bool configured;  // whether the handle held the node before
    SeenBy seenBy;
};

void PrintTo(const Disappearance& way, std::ostream* out)
{
    *out << way.name;
}

class TtyGoneTest : public TtyLinkTest, public ::testing::WithParamInterface<Disappearance> {};

TEST_P(TtyGoneTest, StatusFailsOnceTheAdapterIsGone)
{
    const FT_HANDLE handle = OpenMeter(driver);
    if (GetParam().configured) {
        ASSERT_EQ(ConfigureLine(driver, handle), FT_OK);
    }
    DWORD rx = 0, tx = 0, event = 0;
    ASSERT_EQ(driver.FT_GetStatus(handle, &rx, &tx, &event), FT_OK);

    (system.*GetParam().happen)("ttyUSB0");
    if (GetParam().seenBy == SeenBy::TheNextListing) {
        AdapterCount(driver);
    }
    EXPECT_NE(driver.FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
    if (GetParam().seenBy == SeenBy::TheLine) {
        char buffer[4];
        DWORD got = 0;
        EXPECT_NE(driver.FT_Read(handle, buffer, sizeof buffer, &got), FT_OK);
        EXPECT_NE(driver.FT_Write(handle, "Sta?", 4, &got), FT_OK);
    }
    EXPECT_EQ(driver.FT_Close(handle), FT_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TtyGoneTest,
    ::testing::Values(Disappearance{"EntryRemovedWhileHeld", &FakeTtySystem::RemoveEntry, true,
                                    SeenBy::TheNextListing},
                      Disappearance{"NodeRemovedWhileHeld", &FakeTtySystem::RemoveNode, true,
                                    SeenBy::TheNextListing},
                      Disappearance{"LineHungUpWhileHeld", &FakeTtySystem::HangUp, true,
                                    SeenBy::TheLine},
                      Disappearance{"PulledWhileHeld", &FakeTtySystem::Pull, true, SeenBy::TheLine},
                      Disappearance{"NodeReplacedWhileHeld", &FakeTtySystem::ReplaceNode, true,
                                    SeenBy::TheNextListing},
                      Disappearance{"EntryRemovedBeforeUse", &FakeTtySystem::RemoveEntry, false,
                                    SeenBy::EveryQuery},
                      Disappearance{"NodeRemovedBeforeUse", &FakeTtySystem::RemoveNode, false,
                                    SeenBy::EveryQuery}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin::test
