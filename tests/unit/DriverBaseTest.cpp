// What every driver backend with handles of its own gives its caller (link/driver/DriverBase.h),
// over a small backend of two adapters whose ports note each call they get: the handle table,
// the checks that keep bad arguments from a backend, the listing requests, and the failure
// text that a port hands the trace.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fakes/ProgramDataBlock.h"
#include "link/driver/DriverBase.h"

namespace tavrin {
namespace {

// One port: notes the operations it is asked for, fails the close when told to.
class NotingPort final : public DriverPort {
public:
    // Both arguments are kept as references to the backend's members. Ports and backend therefore
    // write to one log in call order, and failClose can be switched while a port is open.
    NotingPort(std::vector<std::string>& calls, const bool& failClose)
        : m_calls(calls), m_failClose(failClose)
    {}

    // The flag is read at each close, so the same port can fail once and then succeed.
    FT_STATUS Close() override { return Noted("Close", m_failClose ? FT_IO_ERROR : FT_OK); }
    FT_STATUS ReadEeprom(FT_PROGRAM_DATA&) override { return Noted("ReadEeprom"); }
    FT_STATUS ProgramEeprom(const FT_PROGRAM_DATA&) override { return Noted("ProgramEeprom"); }
    FT_STATUS SetBaudRate(DWORD) override { return Noted("SetBaudRate"); }
    FT_STATUS SetDataCharacteristics(uint8_t, uint8_t, uint8_t) override
    {
        return Noted("SetDataCharacteristics");
    }
    FT_STATUS GetStatus(DWORD& rx, DWORD& tx, DWORD& event) override
    {
        // Not 0, so that the test can tell that the port's answer reached the caller's variable.
        rx = 3;
        tx = 0;
        event = 0;
        return Noted("GetStatus");
    }
    FT_STATUS Read(void*, DWORD, DWORD& bytesRead) override
    {
        bytesRead = 0;
        return Noted("Read");
    }
    FT_STATUS Write(const void*, DWORD count, DWORD& bytesWritten) override
    {
        // Claims that everything was written, which gives the caller a count to check.
        bytesWritten = count;
        return Noted("Write");
    }
    // A purge that the system refuses, with its own words for why.
    FT_STATUS Purge(DWORD) override
    {
        m_failure = "tcflush: Input/output error";
        return Noted("Purge", FT_IO_ERROR);
    }
    // Hands the text over and leaves an empty one behind, so one failure cannot be reported twice.
    std::string TakeFailureText() override { return std::exchange(m_failure, {}); }

private:
    // Logs the call before its status is returned, so failed operations are noted as well.
    FT_STATUS Noted(const char* call, FT_STATUS status = FT_OK)
    {
        m_calls.push_back(call);
        return status;
    }

    std::vector<std::string>& m_calls;
    const bool& m_failClose;
    std::string m_failure;
};

// The backend under the base class. It supplies only the count, the serial numbers and the ports;
// handles and argument checks are left to DriverBase, which is what the tests examine.
class TwoAdapters final : public DriverBase {
public:
    // The second serial number is 70 characters long, more than the 64 bytes a caller's buffer
    // holds in these tests. It can be listed, but Open accepts only the first.
    std::vector<std::string> serials = {"A1", std::string(70, 'L')};
    std::vector<std::string> calls;  // what reached the backend and its ports
    bool failClose = false;

protected:
    FT_STATUS CountAdapters(DWORD& count) override
    {
        calls.push_back("CountAdapters");
        count = static_cast<DWORD>(serials.size());
        return FT_OK;
    }
    FT_STATUS SerialNumberAt(DWORD index, std::string& serialNumber) override
    {
        calls.push_back("SerialNumberAt");
        // Indices 0 and 1 exist; 2 is the first to be refused.
        if (index >= serials.size()) {
            return FT_DEVICE_NOT_FOUND;
        }
        serialNumber = serials[index];
        return FT_OK;
    }
    FT_STATUS Open(std::string_view serialNumber, std::unique_ptr<DriverPort>& port) override
    {
        calls.push_back("Open " + std::string(serialNumber));
        if (serialNumber != serials[0]) {
            return FT_DEVICE_NOT_FOUND;
        }
        // The port is set only on success and passes to the caller. Each open makes a new one, all
        // of them sharing this log and flag.
        port = std::make_unique<NotingPort>(calls, failClose);
        return FT_OK;
    }
};

class DriverBaseTest : public ::testing::Test {
protected:
    // Opens an adapter for the test and then clears the log, so that a test sees only the calls
    // made after the open, including none left from earlier handles.
    FT_HANDLE Open(const char* serial = "A1")
    {
        FT_HANDLE handle = nullptr;
        EXPECT_EQ(driver.FT_OpenEx(const_cast<char*>(serial), FT_OPEN_BY_SERIAL_NUMBER, &handle),
                  FT_OK);
        driver.calls.clear();
        return handle;
    }

    TwoAdapters driver;
};

TEST_F(DriverBaseTest, ListingAnswersTheCountAndTheSerialNumberAtAnIndexOnly)
{
    DWORD count = 0;
    EXPECT_EQ(driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(count, 2u);

    char serial[64];
    // No byte starts as zero, so the terminator that the comparisons rely on must come from the
    // call itself.
    std::memset(serial, 0xBA, sizeof serial);
    const DWORD byIndex = FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER;
    // The index travels as the value of the pointer argument, not in memory it points to. Index 0
    // is thus a null pointer and must be accepted here, though a null pointer is refused when
    // asking for the count.
    EXPECT_EQ(driver.FT_ListDevices(reinterpret_cast<void*>(uintptr_t{0}), serial, byIndex), FT_OK);
    EXPECT_STREQ(serial, "A1");
    // A serial number too long for the buffer is cut to fit, terminated.
    EXPECT_EQ(driver.FT_ListDevices(reinterpret_cast<void*>(uintptr_t{1}), serial, byIndex), FT_OK);
    // 63 of the 70 characters, as the 64th byte of the buffer is needed for the terminator.
    EXPECT_EQ(std::string(serial), std::string(63, 'L'));
    EXPECT_EQ(driver.FT_ListDevices(reinterpret_cast<void*>(uintptr_t{2}), serial, byIndex),
              FT_DEVICE_NOT_FOUND);

    // The successful requests above reached the backend; cleared, the log must now stay empty
    // through all the refused ones.
    driver.calls.clear();
    EXPECT_EQ(driver.FT_ListDevices(nullptr, nullptr, FT_LIST_NUMBER_ONLY), FT_INVALID_PARAMETER);
    // What is wrong here is the missing buffer; the null first argument is just index 0.
    EXPECT_EQ(driver.FT_ListDevices(nullptr, nullptr, byIndex), FT_INVALID_PARAMETER);
    // No request at all, a listing by index of something other than serial numbers, and both kinds
    // of listing at once.
    for (const DWORD flags : {DWORD{0}, FT_LIST_BY_INDEX | 2u, FT_LIST_NUMBER_ONLY | byIndex}) {
        EXPECT_EQ(driver.FT_ListDevices(&count, serial, flags), FT_NOT_SUPPORTED) << flags;
    }
    EXPECT_TRUE(driver.calls.empty()) << ::testing::PrintToString(driver.calls);
}

TEST_F(DriverBaseTest, OpenTakesATerminatedSerialNumberOnly)
{
    FT_HANDLE handle = nullptr;
    char unterminated[64];
    // Fills all 64 bytes and leaves no terminator, so the call has to settle within those 64 that
    // this is no serial number.
    std::memset(unterminated, 'A', sizeof unterminated);
    char a1[] = "A1";
    EXPECT_EQ(driver.FT_OpenEx(unterminated, FT_OPEN_BY_SERIAL_NUMBER, &handle),
              FT_INVALID_PARAMETER);
    EXPECT_EQ(driver.FT_OpenEx(nullptr, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_INVALID_PARAMETER);
    EXPECT_EQ(driver.FT_OpenEx(a1, FT_OPEN_BY_SERIAL_NUMBER, nullptr), FT_INVALID_PARAMETER);
    EXPECT_EQ(driver.FT_OpenEx(a1, 2, &handle), FT_INVALID_PARAMETER);  // by description
    EXPECT_TRUE(driver.calls.empty()) << ::testing::PrintToString(driver.calls);

    char nosuch[] = "B2";
    // Well formed but unknown: this one does get to the backend, whose status comes back while the
    // handle stays null.
    EXPECT_EQ(driver.FT_OpenEx(nosuch, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(DriverBaseTest, HandlesAreNeverHandedOutTwice)
{
    const FT_HANDLE first = Open();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(driver.FT_Close(first), FT_OK);
    EXPECT_EQ(driver.FT_Close(first), FT_INVALID_HANDLE);
    // The first handle is closed by now, yet its value must not come round again. Otherwise a
    // caller still holding it would reach the newly opened port.
    const FT_HANDLE second = Open();
    EXPECT_NE(second, first);
    EXPECT_EQ(driver.FT_SetBaudRate(first, 19200), FT_INVALID_HANDLE);
    EXPECT_EQ(driver.FT_SetBaudRate(nullptr, 19200), FT_INVALID_HANDLE);
    // Neither the closed nor the null handle got as far as a port.
    EXPECT_EQ(driver.calls, (std::vector<std::string>{}));
    EXPECT_EQ(driver.FT_SetBaudRate(second, 19200), FT_OK);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"SetBaudRate"}));
}

TEST_F(DriverBaseTest, AHandleWhoseCloseFailsStaysOpen)
{
    const FT_HANDLE handle = Open();
    // The open port sees this at once through its reference.
    driver.failClose = true;
    EXPECT_EQ(driver.FT_Close(handle), FT_IO_ERROR);
    driver.failClose = false;
    // A failed close must leave the handle in the table, or the caller could neither use the port
    // nor try the close again. Only the close that succeeds makes the handle invalid.
    EXPECT_EQ(driver.FT_SetBaudRate(handle, 19200), FT_OK);
    EXPECT_EQ(driver.FT_Close(handle), FT_OK);
    EXPECT_EQ(driver.FT_Close(handle), FT_INVALID_HANDLE);
}

TEST_F(DriverBaseTest, BadArgumentsNeverReachThePort)
{
    const FT_HANDLE handle = Open();
    DWORD value = 0;
    char byte = 0;
    // A call with one bad argument on an otherwise good, open handle, so that the argument alone
    // can be the cause of the refusal.
    struct Row {
        const char* name;
        std::function<FT_STATUS()> call;
    };
    const Row rows[] = {
        {"EEPROM read without a block", [&] { return driver.FT_EE_Read(handle, nullptr); }},
        {"EEPROM program without a block", [&] { return driver.FT_EE_Program(handle, nullptr); }},
        {"status without its words",
         [&] { return driver.FT_GetStatus(handle, &value, nullptr, &value); }},
        {"read without a count", [&] { return driver.FT_Read(handle, &byte, 1, nullptr); }},
        {"read without a buffer", [&] { return driver.FT_Read(handle, nullptr, 1, &value); }},
        {"write without a count", [&] { return driver.FT_Write(handle, &byte, 1, nullptr); }},
        {"write without a buffer", [&] { return driver.FT_Write(handle, nullptr, 1, &value); }},
        {"9 data bits", [&] { return driver.FT_SetDataCharacteristics(handle, 9, 0, 0); }},
        {"1.5 stop bits", [&] { return driver.FT_SetDataCharacteristics(handle, 8, 1, 0); }},
        {"parity 5", [&] { return driver.FT_SetDataCharacteristics(handle, 8, 0, 5); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(), FT_INVALID_PARAMETER);
    }
    // Checked after all rows: the status alone would not show whether a port had been asked first.
    EXPECT_TRUE(driver.calls.empty()) << ::testing::PrintToString(driver.calls);

    // What the port may take, it gets.
    testing::ProgramDataBlock block;
    EXPECT_EQ(driver.FT_EE_Read(handle, &block.data), FT_OK);
    EXPECT_EQ(driver.FT_EE_Program(handle, &block.data), FT_OK);
    // The other end of each accepted range. Space parity is 4, the highest value, which is why the
    // row above tries 5.
    EXPECT_EQ(driver.FT_SetDataCharacteristics(handle, FT_BITS_7, FT_STOP_BITS_2, FT_PARITY_SPACE),
              FT_OK);
    DWORD rx = 0, tx = 9, event = 9;
    EXPECT_EQ(driver.FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
    EXPECT_EQ(rx, 3u);
    // A missing buffer is refused only when there is something to put in it; with a count of 0 the
    // read goes through.
    EXPECT_EQ(driver.FT_Read(handle, nullptr, 0, &value), FT_OK);
    EXPECT_EQ(driver.FT_Write(handle, &byte, 1, &value), FT_OK);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(driver.calls,
              (std::vector<std::string>{"ReadEeprom", "ProgramEeprom", "SetDataCharacteristics",
                                        "GetStatus", "Read", "Write"}));
}

TEST_F(DriverBaseTest, WhatAPortLeavesOutIsNotSupported)
{
    // NotingPort overrides none of the four operations below, so the answer is the one a backend
    // gets without writing any code for them.
    const FT_HANDLE handle = Open();
    EXPECT_EQ(driver.FT_SetFlowControl(handle, FT_FLOW_NONE, 0, 0), FT_NOT_SUPPORTED);
    EXPECT_EQ(driver.FT_SetTimeouts(handle, 1000, 250), FT_NOT_SUPPORTED);
    EXPECT_EQ(driver.FT_SetBreakOn(handle), FT_NOT_SUPPORTED);
    EXPECT_EQ(driver.FT_CyclePort(handle), FT_NOT_SUPPORTED);
}

TEST_F(DriverBaseTest, FailureTextIsThatOfTheLastFailedOperationOnly)
{
    const FT_HANDLE handle = Open();
    EXPECT_EQ(driver.FT_Purge(handle, FT_PURGE_RX), FT_IO_ERROR);
    EXPECT_EQ(driver.LastFailureText(), "tcflush: Input/output error");
    // A success in between clears the text, so an old reason cannot be taken for that of a later
    // call.
    EXPECT_EQ(driver.FT_SetBaudRate(handle, 19200), FT_OK);
    EXPECT_EQ(driver.LastFailureText(), "");
    EXPECT_EQ(driver.FT_Purge(handle, FT_PURGE_RX), FT_IO_ERROR);
    // This failure never reaches a port and so has no text of its own. It must still clear the one
    // left by the purge.
    EXPECT_EQ(driver.FT_SetBaudRate(nullptr, 19200), FT_INVALID_HANDLE);
    EXPECT_EQ(driver.LastFailureText(), "");
}

}  // namespace
}  // namespace tavrin
