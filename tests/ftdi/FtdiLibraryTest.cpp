// The shared library with TAVRIN_DRIVER=ftdi, through its C interface, against emulated
// adapter chips with meters behind them: every export, the adapter's EEPROM programmed and
// read back, a meter pulled in the middle of an exchange, and program mode.
//
// One emulated bus serves the whole program, as one loaded library does: it is built before
// the library's first listing starts libusb, and taken down after the library has let go of
// every adapter. Each test starts by pulling every chip, polling until the library has
// dropped its meters, then plugging its own chips and polling until they are active.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "EmulatedUsbBus.h"
#include "ExportTable.h"
#include "LibraryCycles.h"
#include "TavrinComm.h"
#include "fakes/ProgramDataBlock.h"

namespace tavrin::integration {
namespace {

using ftdi_chip::ChipSetup;
using ftdi_chip::EmulatedChip;
using ftdi_chip::EmulatedUsbBus;
using testing::ProgramDataBlock;

EmulatedUsbBus* g_bus = nullptr;

class BusEnvironment : public ::testing::Environment {
public:
    void SetUp() override { g_bus = new EmulatedUsbBus(); }
    void TearDown() override
    {
        g_bus->Clear();
        EXPECT_TRUE(PollPacedUntil(NoMeterLeft)) << "the library kept an adapter of the bus";
        delete g_bus;
        g_bus = nullptr;
    }
};
[[maybe_unused]] ::testing::Environment* const kBus =
    ::testing::AddGlobalTestEnvironment(new BusEnvironment);

ChipSetup MeterChip(std::string serialNumber, uint16_t productId = 0xB89C)
{
    ChipSetup setup;
    setup.adapter.serialNumber = std::move(serialNumber);
    setup.adapter.productId = productId;
    return setup;
}

// The chips' EEPROMs in the driver's program-data terms, by the rules of the ftdi backend:
// the manufacturer ID is the serial number's letter prefix, plug-and-play reads as 1.
sim::EepromImage AsProgramData(const ftdi_chip::EepromContents& c)
{
    sim::EepromImage image;
    FT_PROGRAM_DATA& n = image.numbers;
    n.VendorId = c.vendorId;
    n.ProductId = c.productId;
    n.MaxPower = c.maxPowerMa;
    n.PnP = 1;
    n.SelfPowered = c.selfPowered;
    n.RemoteWakeup = c.remoteWakeup;
    n.Rev4 = 1;
    n.SerNumEnable = c.useSerialNumber;
    n.USBVersion = c.usbVersion;
    n.InvertTXD = (c.invert & 0x01) != 0;
    n.InvertRI = (c.invert & 0x80) != 0;
    image.manufacturer = c.manufacturer;
    image.description = c.description;
    image.serialNumber = c.serialNumber;
    for (const char letter : c.serialNumber) {
        if (std::isalpha(static_cast<unsigned char>(letter)) == 0) {
            break;
        }
        image.manufacturerId += letter;
    }
    return image;
}

// The emulated bus, as the table of exports looks at it.
class ChipBench final : public MeterBench {
public:
    std::size_t AdapterCount() const override { return g_bus->Plugged().size(); }
    std::optional<sim::EepromImage> Eeprom(std::string_view serial) const override
    {
        std::optional<sim::EepromImage> image;
        g_bus->WithChip(serial, [&](EmulatedChip& chip) {
            if (const auto contents = ftdi_chip::DecodeEeprom(chip.Eeprom())) {
                image = AsProgramData(*contents);
            }
        });
        return image;
    }
    std::optional<sim::LineSettings> Line(std::string_view serial) const override
    {
        std::optional<sim::LineSettings> line;
        g_bus->WithChip(serial, [&](EmulatedChip& chip) { line = chip.Line(); });
        return line;
    }
    unsigned BreaksSent() const override
    {
        unsigned breaks = 0;
        for (const std::string& name : g_bus->Plugged()) {
            g_bus->WithChip(name, [&](EmulatedChip& chip) { breaks += chip.BreaksSent(); });
        }
        return breaks;
    }
    bool WithMeter(std::string_view serial,
                   const std::function<void(sim::MeterEmulator&)>& action) override
    {
        return g_bus->WithChip(serial, [&](EmulatedChip& chip) { action(chip.Meter()); });
    }
};

class FtdiLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadedWithDriver("ftdi"));
        Attach({MeterChip("NV000001")});
    }

    void TearDown() override { SetProgramMode(0); }

    // Replaces the chips on the bus and polls until the library has taken every one in, in
    // slots 0, 1, ... in plugging order. libusb learns of plugging and pulling on a thread of
    // its own, so the polling leaves it time.
    void Attach(const std::vector<ChipSetup>& chips)
    {
        g_bus->Clear();
        ASSERT_TRUE(PollPacedUntil(NoMeterLeft)) << "the library kept a meter of a pulled adapter";
        for (const ChipSetup& chip : chips) {
            ASSERT_TRUE(g_bus->Plug(chip));
        }
        const auto count = static_cast<uint16_t>(chips.size());
        ASSERT_TRUE(PollPacedUntil([count] { return MetersActive(count); }))
            << "the library did not take in the adapters";
    }

    static DeviceInformation Information(uint16_t index = 0)
    {
        DeviceInformation info{};
        EXPECT_EQ(GetInformation(index, &info), 1);
        return info;
    }
};

TEST_F(FtdiLibraryTest, EveryExportGivesTheMetersValue)
{
    ChipBench bench;
    ExpectEveryExportGivesTheMetersValue(bench, "NV000001");
}

TEST_F(FtdiLibraryTest, ProgrammedEepromReadsBackAtOnceAndListsOnceTheAdapterReenumerates)
{
    ProgramDataBlock block;
    ASSERT_EQ(ReadEEProm(0, &block.data), 1);
    EXPECT_STREQ(block.serialNumber, "NV000001");
    std::strcpy(block.serialNumber, "NV000900");
    std::strcpy(block.description, "LED Photavo Radiometer S");
    ASSERT_EQ(UpdateEEProm(0, &block.data), 1);

    ProgramDataBlock readBack;
    ASSERT_EQ(ReadEEProm(0, &readBack.data), 1);
    EXPECT_STREQ(readBack.serialNumber, "NV000900");
    EXPECT_STREQ(readBack.description, "LED Photavo Radiometer S");
    EXPECT_STREQ(Information().SerialNumber, "NV000001") << "the record keeps what it opened";

    EXPECT_EQ(CyclePort(0), 0);
    ASSERT_TRUE(PollUntil([] { return DeviceActive(0) == 0; }, 5));
    ASSERT_TRUE(PollPacedUntil([] { return MetersActive(1); }));
    const DeviceInformation info = Information();
    EXPECT_STREQ(info.SerialNumber, "NV000900");
    EXPECT_STREQ(info.Description, "LED Photavo Radiometer S");
    ASSERT_TRUE(Quiet());
    uint16_t serialNumber = 0;
    EXPECT_EQ(RequestSN(0, &serialNumber), 1) << "the adapter reopened by its new serial number";
}

TEST_F(FtdiLibraryTest, EepromWriteTheChipRefusesFailsAndChangesNothing)
{
    g_bus->WithChip("NV000001", [](EmulatedChip& chip) { chip.RefuseEepromWrites(true); });
    ftdi_chip::EepromWords before{};
    g_bus->WithChip("NV000001", [&](EmulatedChip& chip) { before = chip.Eeprom(); });
    ProgramDataBlock block;
    ASSERT_EQ(ReadEEProm(0, &block.data), 1);
    std::strcpy(block.description, "Changed");
    std::strcpy(block.serialNumber, "NV000999");

    EXPECT_EQ(UpdateEEProm(0, &block.data), 0);
    g_bus->WithChip("NV000001", [&](EmulatedChip& chip) { EXPECT_EQ(chip.Eeprom(), before); });
    const DeviceInformation info = Information();
    EXPECT_STREQ(info.SerialNumber, "NV000001");
    EXPECT_STREQ(info.Description, "LED Photavo Radiometer");
    ProgramDataBlock readBack;
    ASSERT_EQ(ReadEEProm(0, &readBack.data), 1);
    EXPECT_STREQ(readBack.description, "LED Photavo Radiometer");
    // The chip's port came back from the attempt with its line as the library set it.
    ASSERT_TRUE(Quiet());
    uint16_t serialNumber = 0;
    EXPECT_EQ(RequestSN(0, &serialNumber), 1);
}

TEST_F(FtdiLibraryTest, MeterPulledMidExchangeIsDroppedAndTakenBackWhenPluggedAgain)
{
    uint16_t serialNumber = 0;
    ASSERT_TRUE(Quiet());
    ASSERT_EQ(RequestSN(0, &serialNumber), 1);
    const uint16_t before = serialNumber;
    g_bus->WithChip("NV000001",
                    [](EmulatedChip& chip) { chip.Meter().State().serialNumber = 777; });

    ASSERT_TRUE(g_bus->PullAfterWrite("NV000001"));
    EXPECT_EQ(RequestSN(0, &serialNumber), 0) << "the command went out, the adapter went";
    EXPECT_EQ(serialNumber, before);
    EXPECT_TRUE(
        PollPacedUntil([] { return DeviceActive(0) == 0 && GetNumDevicesConnected() == 0; }));
    EXPECT_EQ(RequestSN(0, &serialNumber), 0);

    ASSERT_TRUE(g_bus->Replug("NV000001"));
    ASSERT_TRUE(PollPacedUntil([] { return MetersActive(1); }));
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(RequestSN(0, &serialNumber), 1);
    EXPECT_EQ(serialNumber, 777);
}

TEST_F(FtdiLibraryTest, ProgramModeAdapterKeepsItsKernelDriverUntilProgramModeTakesIt)
{
    Attach({});
    ASSERT_TRUE(g_bus->Plug(MeterChip("FT000004", 0x6001)));
    ASSERT_TRUE(PollPacedUntil([] {
        unsigned reads = 0;
        g_bus->WithChip("FT000004", [&](EmulatedChip& chip) { reads = chip.EepromReads(); });
        return reads > 0 && NoMeterLeft();
    })) << "the library reads the adapter's EEPROM and turns it down: not a meter's";
    EXPECT_EQ(g_bus->KernelDriverBound("FT000004"), true);
    EXPECT_EQ(g_bus->Claimed("FT000004"), false);

    // The library looks at the adapters again when their number changes.
    EXPECT_EQ(SetProgramMode(1), 1);
    ASSERT_TRUE(g_bus->Plug(MeterChip("NV000002")));
    EXPECT_TRUE(PollPacedUntil([] { return MetersActive(2); }));
    EXPECT_EQ(g_bus->Claimed("FT000004"), true);
}

}  // namespace
}  // namespace tavrin::integration
