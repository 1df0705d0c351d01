// The ftdi backend reads and programs the adapter chip's EEPROM: the program-data block
// against the chip's own EEPROM layout, a programmed identity that shows once the adapter
// re-enumerates, and programming that fails without touching the EEPROM.
#include <cstring>
#include <ostream>
#include <string>

#include "FtdiDriverFixture.h"

namespace tavrin::ftdi_chip::testing {
namespace {

using tavrin::testing::ProgramDataBlock;

// Serial number the chip is plugged with and the name the tests reach it by. It still finds the
// chip after a new serial number has been programmed, as long as the adapter has not
// re-enumerated.
constexpr const char* kChip = "NV000001";

class FtdiEepromTest : public FtdiDriverFixture {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can count on a
        // plugged chip.
        ASSERT_TRUE(bus.Plug(MeterChip(kChip)));
        handle = Open(kChip);
    }

    EepromWords Image()
    {
        return FromChip<EepromWords>(kChip, [](EmulatedChip& c) { return c.Eeprom(); });
    }

    // Writes the image straight into the emulated chip, so the read test does not lean on
    // FT_EE_Program. Contents whose strings do not fit give no image and fail the assertion.
    void SetImage(const EepromContents& contents)
    {
        const auto image = EncodeEeprom(contents);
        ASSERT_TRUE(image.has_value());
        bus.WithChip(kChip, [&](EmulatedChip& c) { c.Eeprom() = *image; });
    }

    FT_HANDLE handle = nullptr;
};

// An EEPROM with every setting the block carries away from its default.
EepromContents Unusual()
{
    EepromContents c;
    c.vendorId = 0x1234;
    c.productId = 0xB898;
    c.manufacturer = "Norvane";
    c.description = "LED Photavo Service";
    c.serialNumber = "NV123456";
    c.useSerialNumber = true;
    // Has to be even, because the EEPROM counts in 2 mA steps: 120 is stored as 60.
    c.maxPowerMa = 120;
    c.selfPowered = true;
    c.remoteWakeup = true;
    c.suspendPullDowns = true;
    c.highCurrentIo = true;
    c.externalOscillator = true;
    c.d2xxDriver = true;
    c.invert = 0x81;  // TXD and RI
    // All five differ from one another and from the default at their position {3, 2, 0, 1, 5}, so
    // a swapped or skipped function shows.
    c.cbus = {1, 4, 7, 10, 6};
    return c;
}

TEST_F(FtdiEepromTest, ReadsTheChipsEepromIntoTheProgramDataBlock)
{
    SetImage(Unusual());
    ProgramDataBlock block;
    ASSERT_EQ(driver.FT_EE_Read(handle, &block.data), FT_OK);
    const FT_PROGRAM_DATA& d = block.data;
    EXPECT_EQ(d.Signature2, 0xFFFFFFFFu);
    EXPECT_EQ(d.Version, 2u);
    EXPECT_EQ(d.VendorId, 0x1234);
    EXPECT_EQ(d.ProductId, 0xB898);
    EXPECT_STREQ(block.manufacturer, "Norvane");
    EXPECT_STREQ(block.manufacturerId, "NV") << "the serial number's prefix";
    EXPECT_STREQ(block.description, "LED Photavo Service");
    EXPECT_STREQ(block.serialNumber, "NV123456");
    EXPECT_EQ(d.MaxPower, 120);
    // PnP and Rev4 have no field in EepromContents, so no EEPROM setting made here can vary them.
    EXPECT_EQ(d.PnP, 1);
    EXPECT_EQ(d.SelfPowered, 1);
    EXPECT_EQ(d.RemoteWakeup, 1);
    EXPECT_EQ(d.Rev4, 1);
    EXPECT_EQ(d.SerNumEnable, 1);
    EXPECT_EQ(d.PullDownEnable, 1);
    EXPECT_EQ(d.USBVersion, 0x0200);
    EXPECT_EQ(d.UseExtOsc, 1);
    EXPECT_EQ(d.HighDriveIOs, 1);
    EXPECT_EQ(d.EndpointSize, 64);
    // The R fields repeat settings checked above: one chip bit has to show in both PullDownEnable
    // and PullDownEnableR, and likewise for the serial number.
    EXPECT_EQ(d.PullDownEnableR, 1);
    EXPECT_EQ(d.SerNumEnableR, 1);
    // The inversion byte 0x81 has only bits 0 and 7 set, so TXD and RI read 1 and the signals
    // between them 0.
    EXPECT_EQ(d.InvertTXD, 1);
    EXPECT_EQ(d.InvertRXD, 0);
    EXPECT_EQ(d.InvertDCD, 0);
    EXPECT_EQ(d.InvertRI, 1);
    EXPECT_EQ((std::array{d.Cbus0, d.Cbus1, d.Cbus2, d.Cbus3, d.Cbus4}),
              (std::array<uint8_t, 5>{1, 4, 7, 10, 6}));
    EXPECT_EQ(d.RIsD2XX, 1);
    // Reading the EEPROM must leave the kernel driver on the port.
    EXPECT_EQ(bus.KernelDriverBound(kChip), true);

    // Only the signature is altered in this block, so it alone accounts for the refusal.
    ProgramDataBlock foreign;
    foreign.data.Signature1 = 7;
    EXPECT_EQ(driver.FT_EE_Read(handle, &foreign.data), FT_INVALID_PARAMETER);
}

TEST_F(FtdiEepromTest, ProgramsTheBlockThatTheAdapterShowsOnceItReenumerates)
{
    ASSERT_EQ(driver.FT_SetBaudRate(handle, 19200), FT_OK);  // the port is held
    // Gives the port a setting that the reset during programming would lose; the eventCharEnabled
    // check below depends on it.
    ASSERT_EQ(driver.FT_SetChars(handle, '\r', 1, 0, 0), FT_OK);
    ProgramDataBlock block;
    // Starting from the chip's own values means that fields not changed below are written back as
    // they were.
    ASSERT_EQ(driver.FT_EE_Read(handle, &block.data), FT_OK);
    // The new strings still fit: 16 bytes of manufacturer, 50 of description and 18 of serial
    // number make 84 of the 102 between 0x18 and the check word at 0x7E.
    std::strcpy(block.description, "LED Photavo Radiometer B");
    std::strcpy(block.serialNumber, "NV000777");
    std::strcpy(block.manufacturerId, "ZZ");  // not kept: the prefix of the serial number is
    block.data.VendorId = 0x1234;
    block.data.ProductId = 0xB89A;
    block.data.MaxPower = 100;
    block.data.InvertRXD = 1;
    block.data.Cbus2 = 8;
    block.data.RIsD2XX = 0;
    ASSERT_EQ(driver.FT_EE_Program(handle, &block.data), FT_OK);

    EepromContents expected;
    expected.vendorId = 0x1234;
    expected.productId = 0xB89A;
    expected.manufacturer = "Norvane";
    expected.description = "LED Photavo Radiometer B";
    expected.serialNumber = "NV000777";
    expected.useSerialNumber = true;
    expected.maxPowerMa = 100;
    expected.invert = 0x02;
    expected.cbus = {3, 2, 8, 1, 5};
    expected.d2xxDriver = false;
    // Decoding gives nothing when the check word is wrong, so this also proves that programming
    // wrote a valid one. Comparing whole contents catches changes to settings the test did not
    // touch.
    EXPECT_EQ(DecodeEeprom(Image()), expected);

    ProgramDataBlock readBack;
    ASSERT_EQ(driver.FT_EE_Read(handle, &readBack.data), FT_OK);
    EXPECT_STREQ(readBack.serialNumber, "NV000777");
    EXPECT_STREQ(readBack.manufacturerId, "NV");
    // Writing resets the chip's port and changes its latency timer; the held port gets its
    // settings back: the event character set, and the timer the chip had from power-on.
    EXPECT_EQ(FromChip<uint8_t>(kChip, [](EmulatedChip& c) { return c.LatencyTimerMs(); }), 16);
    EXPECT_TRUE(
        FromChip<bool>(kChip, [](EmulatedChip& c) { return c.Line().hold.eventCharEnabled; }));

    EXPECT_EQ(ListedSerials(), std::vector<std::string>{kChip}) << "not re-enumerated yet";
    ASSERT_EQ(driver.FT_CyclePort(handle), FT_OK);
    EXPECT_EQ(driver.FT_Close(handle), FT_OK);  // what the cycled handle had in flight goes too
    ASSERT_TRUE(CountBecomes(1));
    EXPECT_EQ(ListedSerials(), std::vector<std::string>{"NV000777"});
}

// A programming that must fail, and what makes it fail.
struct FailedProgramming {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits or underscores.
    const char* name;
    FT_STATUS status;
    // A plain function pointer, so the lambdas in the table cannot capture. It gets both block and
    // chip because either can cause the failure.
    void (*spoil)(ProgramDataBlock& block, EmulatedChip& chip);
};

// GoogleTest finds this by argument-dependent lookup; without it, a failure would print the row as
// raw bytes, pointers included.
void PrintTo(const FailedProgramming& row, std::ostream* out)
{
    *out << row.name;
}

// Adds only the parameter interface, since FtdiEepromTest already brings the Test base and the
// SetUp that opens the handle.
class FtdiFailedProgrammingTest : public FtdiEepromTest,
                                  public ::testing::WithParamInterface<FailedProgramming> {};

TEST_P(FtdiFailedProgrammingTest, LeavesTheEepromAsItWas)
{
    ProgramDataBlock block;
    ASSERT_EQ(driver.FT_EE_Read(handle, &block.data), FT_OK);
    // Makes the block differ from the chip, so a write that slipped through would show. It must
    // come before spoil: copied over the 40 letters of StringsOutgrowTheEeprom, it would end the
    // description after seven characters and the strings would fit again.
    std::strcpy(block.description, "Changed");
    bus.WithChip(kChip, [&](EmulatedChip& chip) { GetParam().spoil(block, chip); });
    // Taken after spoil, so only what FT_EE_Program does can make a difference.
    const EepromWords before = Image();
    EXPECT_EQ(driver.FT_EE_Program(handle, &block.data), GetParam().status);
    EXPECT_EQ(Image(), before);
}

// The first case fails in the chip, the other three because of the block. A current of 510 mA
// would still fit the EEPROM's byte as 255, so its refusal has to come from the limit itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, FtdiFailedProgrammingTest,
    ::testing::Values(
        FailedProgramming{"ChipRefusesWrites", FT_EEPROM_WRITE_FAILED,
                          [](ProgramDataBlock&, EmulatedChip& c) { c.RefuseEepromWrites(true); }},
        FailedProgramming{"StringsOutgrowTheEeprom", FT_INVALID_PARAMETER,
                          [](ProgramDataBlock& b, EmulatedChip&) {
                              // With two bytes of header and two per character, the description
                              // takes 82 bytes and the manufacturer 42: 124 against the 102
                              // available, even before the serial number.
                              std::memset(b.description, 'D', 40);
                              std::memset(b.manufacturer, 'M', 20);
                          }},
        FailedProgramming{"UnterminatedString", FT_INVALID_PARAMETER,
                          [](ProgramDataBlock& b, EmulatedChip&) {
                              // Fills the array to its last byte, leaving no terminator within it.
                              std::memset(b.manufacturer, 'M', sizeof b.manufacturer);
                          }},
        FailedProgramming{"BusCurrentAbove500mA", FT_INVALID_PARAMETER,
                          [](ProgramDataBlock& b, EmulatedChip&) { b.data.MaxPower = 510; }}),
    [](const ::testing::TestParamInfo<FailedProgramming>& info) {
        return std::string(info.param.name);
    });

TEST_F(FtdiEepromTest, ABlankEepromCannotBeReadButCanBeProgrammed)
{
    bus.WithChip(kChip, [](EmulatedChip& c) { c.Eeprom().fill(0xFFFF); });
    ProgramDataBlock block;
    EXPECT_EQ(driver.FT_EE_Read(handle, &block.data), FT_EEPROM_READ_FAILED);

    // The failed read supplies no values, so the block is filled in by hand.
    std::strcpy(block.manufacturer, "Norvane");
    std::strcpy(block.description, "LED Photavo Radiometer");
    std::strcpy(block.serialNumber, "NV000042");
    block.data.VendorId = 0x0403;
    block.data.ProductId = 0xB89C;
    block.data.MaxPower = 90;
    // Set without SerNumEnable, so the R field alone has to switch the serial number on.
    block.data.SerNumEnableR = 1;
    block.data.RIsD2XX = 1;
    block.data.Cbus0 = 3;
    block.data.Cbus1 = 2;
    block.data.Cbus3 = 1;
    block.data.Cbus4 = 5;
    ASSERT_EQ(driver.FT_EE_Program(handle, &block.data), FT_OK);
    // The vendor ID, the 90 mA and the CBUS functions are left out because the block's values
    // equal the defaults; Cbus2, not set above, has to come out as 0.
    EepromContents expected;
    expected.productId = 0xB89C;
    expected.manufacturer = "Norvane";
    expected.description = "LED Photavo Radiometer";
    expected.serialNumber = "NV000042";
    expected.useSerialNumber = true;
    expected.d2xxDriver = true;
    EXPECT_EQ(DecodeEeprom(Image()), expected);
}

}  // namespace
}  // namespace tavrin::ftdi_chip::testing
