// The sim backend driven through the adapter driver's own operations, as the library drives
// it, with the wire's pace off.
#include <cstring>

#include <gtest/gtest.h>

#include "fakes/ProgramDataBlock.h"
#include "link/Crc8.h"
#include "sim/bus/SimBus.h"
#include "sim/driver/SimDriver.h"

namespace tavrin::sim {
namespace {

// The frame for "Sta?" is "Sta?40" and a carriage return. Replies in these tests have a space
// before theirs: "Sta=x01", then 31, space, return.
std::string Frame(std::string_view text)
{
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    return std::string(text) + digits.high + digits.low + '\r';
}

using ProgramBlock = tavrin::testing::ProgramDataBlock;

// Runs each test on two simulated adapters with the pace off. The bus is one object shared by all
// the tests, so the constructor configures it afresh and the destructor gives it an empty
// configuration; what one test leaves there would otherwise meet the next.
class SimBackend : public ::testing::Test {
protected:
    SimBackend()
    {
        bus.Configure(ParseSimConfig("meters=2;pace=off"));
        driver = CreateSimDriver();
    }
    ~SimBackend() override { bus.Configure({}); }

    DWORD Count()
    {
        DWORD count = 999;
        EXPECT_EQ(driver->FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
        return count;
    }

    FT_STATUS Open(const char* serial, FT_HANDLE* handle)
    {
        return driver->FT_OpenEx(const_cast<char*>(serial), FT_OPEN_BY_SERIAL_NUMBER, handle);
    }

    // Opens and sets the line up as the library does.
    FT_HANDLE OpenConfigured(const char* serial)
    {
        FT_HANDLE handle = nullptr;
        EXPECT_EQ(Open(serial, &handle), FT_OK);
        // 19200 baud, eight data bits, one stop bit and no parity are the settings at which the
        // meter hears its line. The purge comes after them so that the exchange starts with empty
        // queues.
        EXPECT_EQ(driver->FT_SetBaudRate(handle, 19200), FT_OK);
        EXPECT_EQ(
            driver->FT_SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE),
            FT_OK);
        EXPECT_EQ(driver->FT_SetFlowControl(handle, FT_FLOW_NONE, 0, 0), FT_OK);
        EXPECT_EQ(driver->FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
        EXPECT_EQ(driver->FT_SetTimeouts(handle, 1000, 250), FT_OK);
        return handle;
    }

    void Write(FT_HANDLE handle, const std::string& bytes)
    {
        DWORD written = 0;
        EXPECT_EQ(
            driver->FT_Write(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written),
            FT_OK);
        EXPECT_EQ(written, bytes.size());
    }

    DWORD Waiting(FT_HANDLE handle)
    {
        DWORD rx = 999, tx = 999, event = 999;
        EXPECT_EQ(driver->FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
        EXPECT_EQ(event, 0u);
        return rx;
    }

    std::string Read(FT_HANDLE handle, DWORD count)
    {
        // The buffer is made at the full size asked for and then cut to what came, so a short read
        // is a result and not a failure.
        std::string bytes(count, '\0');
        DWORD got = 0;
        EXPECT_EQ(driver->FT_Read(handle, bytes.data(), count, &got), FT_OK);
        bytes.resize(got);
        return bytes;
    }

    // Writes a framed command and reads whatever the meter sent back.
    std::string Exchange(FT_HANDLE handle, std::string_view text)
    {
        Write(handle, Frame(text));
        // Relies on the pace being off: the whole reply is waiting as soon as the write returns.
        // Paced tests must call Read with a fixed count instead.
        return Read(handle, Waiting(handle));
    }

    SimBus& bus = SimBus::Instance();
    std::unique_ptr<FtDriver> driver;
};

TEST_F(SimBackend, ListsAdaptersBySerialNumber)
{
    EXPECT_EQ(Count(), 2u);
    char serial[64];
    for (uintptr_t index : {0u, 1u}) {
        // Filled with nonzero bytes, so that the comparison succeeds only if the driver writes the
        // terminating null as well.
        std::memset(serial, 0x5A, sizeof serial);
        // In this mode the first argument is the index itself, passed as a pointer value, not an
        // address.
        EXPECT_EQ(driver->FT_ListDevices(reinterpret_cast<void*>(index), serial,
                                         FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
                  FT_OK);
        EXPECT_STREQ(serial, DefaultSerialNumber(static_cast<unsigned>(index) + 1).c_str());
    }
    EXPECT_NE(driver->FT_ListDevices(reinterpret_cast<void*>(uintptr_t{2}), serial,
                                     FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
              FT_OK);
    EXPECT_EQ(
        driver->FT_ListDevices(reinterpret_cast<void*>(uintptr_t{0}), serial, FT_LIST_BY_INDEX | 2),
        FT_NOT_SUPPORTED);  // by description: not offered
}

TEST_F(SimBackend, OneHandlePerAdapter)
{
    FT_HANDLE first = nullptr, second = nullptr, unknown = nullptr;
    ASSERT_EQ(Open("SIM00001", &first), FT_OK);
    EXPECT_NE(Open("SIM00001", &second), FT_OK);
    EXPECT_NE(Open("NOSUCH", &unknown), FT_OK);
    EXPECT_TRUE(bus.IsOpen("SIM00001"));
    EXPECT_EQ(driver->FT_Close(first), FT_OK);
    EXPECT_FALSE(bus.IsOpen("SIM00001"));
    EXPECT_NE(driver->FT_Close(first), FT_OK);  // already closed
    ASSERT_EQ(Open("SIM00001", &second), FT_OK);
    EXPECT_NE(second, first);  // handles are never reused
    // The old handle is refused although the same adapter is open again under a new one.
    EXPECT_NE(driver->FT_SetBaudRate(first, 19200), FT_OK);
}

TEST_F(SimBackend, ExchangesReplyLinesWithTheMeter)
{
    FT_HANDLE handle = OpenConfigured("SIM00001");
    EXPECT_EQ(Exchange(handle, "Sta?"), "Sta=x0131 \r");
    // Bytes behind a read stay until read or purged.
    Write(handle, Frame("Con?"));
    EXPECT_EQ(Read(handle, 4), "Con=");
    // The line is "Con=x20", two check digits, a space and a carriage return, 11 bytes; 4 are
    // read, so 7 remain.
    EXPECT_EQ(Waiting(handle), 7u);
    EXPECT_EQ(driver->FT_Purge(handle, FT_PURGE_RX), FT_OK);
    EXPECT_EQ(Waiting(handle), 0u);
    // With the pace off, a read for more than will come returns at once with what is there.
    EXPECT_EQ(Read(handle, 64), "");
}

TEST_F(SimBackend, MeterHearsNothingUntilTheLineIsSetUp)
{
    FT_HANDLE handle = nullptr;
    ASSERT_EQ(Open("SIM00001", &handle), FT_OK);
    Write(handle, Frame("Sta?"));  // at the adapter's power-on 9600 baud
    EXPECT_EQ(Waiting(handle), 0u);
    EXPECT_EQ(driver->FT_SetBaudRate(handle, 19200), FT_OK);
    // The adapter accepts seven data bits, but the meter needs eight, so the calls succeed and the
    // reply stays away.
    EXPECT_EQ(driver->FT_SetDataCharacteristics(handle, 7, FT_STOP_BITS_1, FT_PARITY_NONE), FT_OK);
    Write(handle, Frame("Sta?"));
    EXPECT_EQ(Waiting(handle), 0u);
    EXPECT_EQ(driver->FT_SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE),
              FT_OK);
    EXPECT_EQ(Exchange(handle, "Sta?"), "Sta=x0131 \r");
    // Unlike seven data bits, these are refused by the call itself: a baud rate of zero, nine data
    // bits, and a purge mask with neither the receive nor the transmit bit.
    EXPECT_NE(driver->FT_SetBaudRate(handle, 0), FT_OK);
    EXPECT_NE(driver->FT_SetDataCharacteristics(handle, 9, 0, 0), FT_OK);
    EXPECT_NE(driver->FT_Purge(handle, 4), FT_OK);
}

TEST_F(SimBackend, BreakWakesASleepingMeter)
{
    FT_HANDLE handle = OpenConfigured("SIM00001");
    EXPECT_EQ(Exchange(handle, "Sleep"), "OKE5 \r");
    EXPECT_EQ(Exchange(handle, "Sta?"), "");
    EXPECT_EQ(driver->FT_SetBreakOn(handle), FT_OK);
    Write(handle, Frame("Sta?"));  // lost in the break
    EXPECT_EQ(driver->FT_SetBreakOff(handle), FT_OK);
    EXPECT_EQ(Waiting(handle), 0u);
    EXPECT_EQ(Exchange(handle, "Sta?"), "Sta=x0131 \r");
}

TEST_F(SimBackend, EepromIsReadAndProgrammedWhole)
{
    FT_HANDLE handle = OpenConfigured("SIM00002");
    ProgramBlock block;
    ASSERT_EQ(driver->FT_EE_Read(handle, &block.data), FT_OK);
    EXPECT_EQ(block.data.VendorId, 0x0403);
    EXPECT_EQ(block.data.ProductId, 0xB89C);
    EXPECT_STREQ(block.serialNumber, "SIM00002");
    EXPECT_STREQ(block.manufacturer, "Norvane");
    EXPECT_STREQ(block.manufacturerId, "NV");
    EXPECT_STREQ(block.description, "LED Photavo Radiometer");
    EXPECT_EQ(block.data.Manufacturer, block.manufacturer);  // the caller's pointers stay

    ProgramBlock changed;
    // Copies the pointers too, which still lead into the buffers of block; the four lines below
    // turn them to the buffers of changed. Without them the new strings would be written there but
    // the old ones programmed.
    changed.data = block.data;
    changed.data.Manufacturer = changed.manufacturer;
    changed.data.ManufacturerId = changed.manufacturerId;
    changed.data.Description = changed.description;
    changed.data.SerialNumber = changed.serialNumber;
    changed.data.ProductId = 0x6001;
    changed.data.MaxPower = 120;
    std::strcpy(changed.manufacturer, "Norvane");
    std::strcpy(changed.manufacturerId, "NV");
    std::strcpy(changed.description, "Renamed meter");
    std::strcpy(changed.serialNumber, "NEW00002");
    ASSERT_EQ(driver->FT_EE_Program(handle, &changed.data), FT_OK);

    ProgramBlock readBack;
    ASSERT_EQ(driver->FT_EE_Read(handle, &readBack.data), FT_OK);
    EXPECT_EQ(readBack.data.ProductId, 0x6001);
    EXPECT_EQ(readBack.data.MaxPower, 120);
    EXPECT_STREQ(readBack.description, "Renamed meter");
    EXPECT_STREQ(readBack.serialNumber, "NEW00002");
    EXPECT_EQ(bus.ListedSerials()[1], "SIM00002");  // enumerated before programming

    // A port cycle re-enumerates with the programmed identity.
    EXPECT_EQ(driver->FT_CyclePort(handle), FT_OK);
    EXPECT_NE(driver->FT_SetBaudRate(handle, 19200), FT_OK);  // the handle died
    // The first listing after the cycle misses the adapter and the second has it again, so these
    // two calls are steps of the test and must stay in this order.
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(bus.ListedSerials()[1], "NEW00002");
    // A handle that died with its adapter still closes with FT_OK, unlike one that was already
    // closed.
    EXPECT_EQ(driver->FT_Close(handle), FT_OK);
    FT_HANDLE reopened = nullptr;
    EXPECT_EQ(Open("NEW00002", &reopened), FT_OK);
}

TEST_F(SimBackend, EepromRefusesBadBlocks)
{
    FT_HANDLE handle = OpenConfigured("SIM00001");
    ProgramBlock unsigned_;
    // A cleared signature and a missing string buffer are each enough for a read to be refused.
    unsigned_.data.Signature2 = 0;
    EXPECT_NE(driver->FT_EE_Read(handle, &unsigned_.data), FT_OK);
    ProgramBlock noBuffer;
    noBuffer.data.Description = nullptr;
    EXPECT_NE(driver->FT_EE_Read(handle, &noBuffer.data), FT_OK);
    ProgramBlock unterminated;
    // Filling the whole field leaves no terminating null, so the string has no end inside its
    // buffer. The last check shows that the refused block did not change the stored manufacturer
    // ID.
    std::memset(unterminated.manufacturerId, 'N', sizeof unterminated.manufacturerId);
    EXPECT_NE(driver->FT_EE_Program(handle, &unterminated.data), FT_OK);
    EXPECT_EQ(bus.Eeprom("SIM00001")->manufacturerId, "NV");
}

TEST_F(SimBackend, PulledAdapterLeavesTheListingAndItsHandleDies)
{
    FT_HANDLE handle = OpenConfigured("SIM00001");
    // A setting unlike the starting 32, to tell later whether the same meter came back or a new
    // one.
    bus.WithMeter("SIM00001", [](MeterEmulator& meter) { meter.State().settings.contrast = 9; });
    ASSERT_TRUE(bus.Pull("SIM00001"));
    EXPECT_EQ(Count(), 1u);
    DWORD rx, tx, event;
    EXPECT_NE(driver->FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
    DWORD written = 0;
    EXPECT_NE(driver->FT_Write(handle, "x", 1, &written), FT_OK);
    FT_HANDLE again = nullptr;
    EXPECT_NE(Open("SIM00001", &again), FT_OK);
    EXPECT_EQ(driver->FT_Close(handle), FT_OK);

    ASSERT_TRUE(bus.Replug("SIM00001"));
    EXPECT_EQ(Count(), 2u);
    // A replugged adapter joins the listing at its end, so the other one's index changes: SIM00002
    // moves from 1 to 0.
    EXPECT_EQ(bus.ListedSerials(), (std::vector<std::string>{"SIM00002", "SIM00001"}));
    again = OpenConfigured("SIM00001");
    EXPECT_EQ(Exchange(again, "Con?"), "Con=x09C4 \r");  // the meter kept its settings
    EXPECT_FALSE(bus.Replug("SIM00001"));
    EXPECT_FALSE(bus.Plug(AdapterSetup{}));  // SIM00001 is taken
}

// Each reply fault, on the next reply only.
TEST_F(SimBackend, ReplyFaults)
{
    FT_HANDLE handle = OpenConfigured("SIM00001");
    const std::string good = "Sta=x0131 \r";

    bus.InjectReplyFault("SIM00001", ReplyFault::NoReply);
    EXPECT_EQ(Exchange(handle, "Sta?"), "");

    bus.InjectReplyFault("SIM00001", ReplyFault::WrongCheckDigits);
    // The text is intact and the pair is one off, 32 for 31, so only a host that checks the digits
    // notices.
    EXPECT_EQ(Exchange(handle, "Sta?"), "Sta=x0132 \r");

    bus.InjectReplyFault("SIM00001", ReplyFault::StartsWithE);
    EXPECT_EQ(Exchange(handle, "Con=5"), "Err67 \r");

    // One reply, in pieces of 5: the 11 bytes come as 5, 5 and 1, and the queue shows a single
    // piece at each pass of the loop.
    bus.InjectReplyFault("SIM00001", ReplyFault::Split, 1, 5);
    Write(handle, Frame("Sta?"));
    std::string assembled;
    for (const DWORD piece : {5u, 5u, 1u}) {
        const DWORD waiting = Waiting(handle);
        EXPECT_EQ(waiting, piece);
        assembled += Read(handle, waiting);
    }
    EXPECT_EQ(assembled, good);

    EXPECT_EQ(Exchange(handle, "Sta?"), good);  // each fault was for one reply
}

TEST_F(SimBackend, ReplyFaultUntilCleared)
{
    FT_HANDLE handle = OpenConfigured("SIM00001");
    bus.InjectReplyFault("SIM00001", ReplyFault::NoReply, kEveryTime);
    EXPECT_EQ(Exchange(handle, "Sta?"), "");
    EXPECT_EQ(Exchange(handle, "Sta?"), "");
    bus.ClearFaults();
    EXPECT_EQ(Exchange(handle, "Sta?"), "Sta=x0131 \r");
}

// Every driver operation can be made to fail, after a number of calls that succeed.
TEST_F(SimBackend, AnyOperationFailsOnRequest)
{
    FT_HANDLE handle = OpenConfigured("SIM00001");
    DWORD value = 0, rx = 0, tx = 0, event = 0;
    char byte = 0;
    ProgramBlock block;
    struct Row {
        DriverOp op;
        std::function<FT_STATUS()> call;
    };
    // These operations can be called four times over without disturbing the next row; reads and
    // writes move zero bytes, so nothing is left in the queue. Those that open, close, program or
    // cycle the adapter follow one by one below.
    const Row rows[] = {
        {DriverOp::ListDevices,
         [&] { return driver->FT_ListDevices(&value, nullptr, FT_LIST_NUMBER_ONLY); }},
        {DriverOp::EE_Read, [&] { return driver->FT_EE_Read(handle, &block.data); }},
        {DriverOp::SetBaudRate, [&] { return driver->FT_SetBaudRate(handle, 19200); }},
        {DriverOp::SetDataCharacteristics,
         [&] { return driver->FT_SetDataCharacteristics(handle, 8, 0, 0); }},
        {DriverOp::SetFlowControl, [&] { return driver->FT_SetFlowControl(handle, 0, 0, 0); }},
        {DriverOp::Purge, [&] { return driver->FT_Purge(handle, FT_PURGE_RX); }},
        {DriverOp::SetTimeouts, [&] { return driver->FT_SetTimeouts(handle, 1000, 250); }},
        {DriverOp::GetStatus, [&] { return driver->FT_GetStatus(handle, &rx, &tx, &event); }},
        {DriverOp::Read, [&] { return driver->FT_Read(handle, &byte, 0, &value); }},
        {DriverOp::Write, [&] { return driver->FT_Write(handle, &byte, 0, &value); }},
        {DriverOp::SetBreakOn, [&] { return driver->FT_SetBreakOn(handle); }},
        {DriverOp::SetBreakOff, [&] { return driver->FT_SetBreakOff(handle); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.op));
        // Two calls pass, the third fails and the fourth passes, which shows that the fault is
        // used up after one failure.
        bus.FailOperation(row.op, FT_IO_ERROR, 2);
        EXPECT_EQ(row.call(), FT_OK);
        EXPECT_EQ(row.call(), FT_OK);
        EXPECT_EQ(row.call(), FT_IO_ERROR);
        EXPECT_EQ(row.call(), FT_OK);
    }
    // Operations that change the adapter's state, once each.
    bus.FailOperation(DriverOp::EE_Program, FT_EEPROM_WRITE_FAILED);
    // Fills the block with valid contents, so that the injected fault is the only reason for the
    // programming to fail.
    ASSERT_EQ(driver->FT_EE_Read(handle, &block.data), FT_OK);
    EXPECT_EQ(driver->FT_EE_Program(handle, &block.data), FT_EEPROM_WRITE_FAILED);
    bus.FailOperation(DriverOp::CyclePort, FT_OTHER_ERROR);
    EXPECT_EQ(driver->FT_CyclePort(handle), FT_OTHER_ERROR);
    bus.FailOperation(DriverOp::Close);
    // The failed close leaves the handle open, so the second one succeeds, and SIM00001 is free
    // for the open further down.
    EXPECT_NE(driver->FT_Close(handle), FT_OK);
    EXPECT_EQ(driver->FT_Close(handle), FT_OK);
    // No calls are let through first, one fails, and only calls for SIM00002 are meant.
    bus.FailOperation(DriverOp::OpenEx, FT_DEVICE_NOT_FOUND, 0, 1, "SIM00002");
    FT_HANDLE other = nullptr;
    EXPECT_EQ(Open("SIM00001", &other), FT_OK);  // another adapter's calls do not count
    EXPECT_EQ(Open("SIM00002", &other), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(Open("SIM00002", &other), FT_OK);
}

TEST_F(SimBackend, FailureUntilCleared)
{
    bus.FailOperation(DriverOp::ListDevices, FT_IO_ERROR, 0, kEveryTime);
    DWORD count = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(driver->FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    }
    bus.ClearFaults();
    EXPECT_EQ(Count(), 2u);
    // Three failed calls and the one in Count(): failures are counted too, and ClearFaults does
    // not reset the number.
    EXPECT_EQ(bus.CallCount(DriverOp::ListDevices), 4u);
}

// The adapter goes in the middle of an exchange: the command is written, the reply never
// comes through.
TEST_F(SimBackend, PulledRightAfterAWrite)
{
    FT_HANDLE handle = OpenConfigured("SIM00001");
    // The adapter goes after the write and not instead of it: FT_Write still returns FT_OK, and
    // the status call is the first to fail.
    bus.PullOnOperation("SIM00001", DriverOp::Write);
    DWORD written = 0;
    const std::string frame = Frame("Pwr?");
    EXPECT_EQ(driver->FT_Write(handle, frame.data(), 7, &written), FT_OK);
    DWORD rx, tx, event;
    EXPECT_NE(driver->FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
    char buffer[64];
    EXPECT_NE(driver->FT_Read(handle, buffer, 16, &written), FT_OK);
    EXPECT_EQ(Count(), 1u);
}

TEST_F(SimBackend, PacedReadWaitsForTheWholeReplyOrTheTimeOut)
{
    // Exchange() would not do here, because a paced reply may still be on its way when the write
    // returns. The read waits for all 11 bytes instead, with a time-out of 1000 ms. The next
    // fixture's pace=off undoes the setting.
    bus.SetPaced(true);
    FT_HANDLE handle = OpenConfigured("SIM00001");
    Write(handle, Frame("Sta?"));
    EXPECT_EQ(Read(handle, 11), "Sta=x0131 \r");
    // Asking for more than comes: the read gives up at its time-out with what came.
    ASSERT_EQ(driver->FT_SetTimeouts(handle, 30, 250), FT_OK);
    // Eleven bytes of ten bits at 19200 baud take about 5.7 ms, so 30 ms lets the line in and
    // still keeps the wait for 64 bytes short.
    Write(handle, Frame("Sta?"));
    EXPECT_EQ(Read(handle, 64), "Sta=x0131 \r");
}

}  // namespace
}  // namespace tavrin::sim
