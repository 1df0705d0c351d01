// Finding adapters through sysfs: which ttys count, in which order, what the EEPROM read
// reports, and that none of it touches a device node.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FakeTtySystem.h"
#include "TtyTestHelpers.h"
#include "drivers/DriverFactory.h"
#include "drivers/tty/TtyBackend.h"

namespace tavrin::test {
namespace {

// The meter's adapter in both modes, its neighbours just outside the product range, another
// vendor's cable and a built-in port. Added out of name order on purpose.
class TtyDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        system.Add(
            {.name = "ttyUSB1", .vendorId = 0x0403, .productId = 0xB89C, .serialNumber = "METER1"});
        system.Add(
            {.name = "ttyUSB0", .vendorId = 0x0403, .productId = 0x6001, .serialNumber = "PROG1"});
        system.Add(
            {.name = "ttyACM0", .vendorId = 0x1234, .productId = 0xB898, .serialNumber = "LOW"});
        system.Add(
            {.name = "ttyACM1", .vendorId = 0x1234, .productId = 0xB89F, .serialNumber = "HIGH"});
        system.Add(
            {.name = "ttyUSB2", .vendorId = 0x1234, .productId = 0xB897, .serialNumber = "BELOW"});
        system.Add(
            {.name = "ttyUSB3", .vendorId = 0x1234, .productId = 0xB8A0, .serialNumber = "ABOVE"});
        system.Add(
            {.name = "ttyUSB4", .vendorId = 0x067B, .productId = 0x2303, .serialNumber = "OTHER"});
        system.AddPlainTty("ttyS0");
        for (const char* name :
             {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3", "ttyUSB4", "ttyACM0", "ttyACM1", "ttyS0"})
            watchers.push_back(std::make_unique<OpenWatcher>(system.SlavePath(name)));
    }

    bool AnyNodeOpened()
    {
        bool opened = false;
        for (auto& watcher : watchers)
            opened = watcher->SawOpen() || opened;
        return opened;
    }

    FakeTtySystem system;
    TtyDriver driver{system.Roots()};
    std::vector<std::unique_ptr<OpenWatcher>> watchers;
};

TEST_F(TtyDiscoveryTest, ListsMeterAdaptersInNameOrderWithoutOpeningAnyNode)
{
    ASSERT_EQ(AdapterCount(driver), 4u);
    const std::vector<std::string> expected = {"LOW", "HIGH", "PROG1", "METER1"};
    for (uintptr_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(SerialAt(driver, index), expected[index]);
    }
    EXPECT_EQ(SerialAt(driver, 4), "<none>");
    EXPECT_FALSE(AnyNodeOpened());
}

TEST_F(TtyDiscoveryTest, RejectedAdapterIsReadAndClosedWithoutItsNodeEverOpened)
{
    // What the library does with an adapter whose IDs it does not accept.
    const FT_HANDLE handle = OpenBySerial(driver, "PROG1");
    char manufacturer[32], manufacturerId[16], description[64], serial[64];
    FT_PROGRAM_DATA data{};
    data.Manufacturer = manufacturer;
    data.ManufacturerId = manufacturerId;
    data.Description = description;
    data.SerialNumber = serial;
    ASSERT_EQ(driver.FT_EE_Read(handle, &data), FT_OK);
    EXPECT_EQ(data.ProductId, 0x6001);
    DWORD rx = 1, tx = 1, event = 1;
    EXPECT_EQ(driver.FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
    EXPECT_EQ(rx, 0u);
    EXPECT_EQ(driver.FT_Close(handle), FT_OK);
    EXPECT_FALSE(AnyNodeOpened());

    // The watchers do see an open: configuring an accepted adapter opens its node.
    OpenWatcher meterNode(system.SlavePath("ttyUSB1"));
    const FT_HANDLE meter = OpenBySerial(driver, "METER1");
    EXPECT_FALSE(meterNode.SawOpen());
    EXPECT_EQ(ConfigureLine(driver, meter), FT_OK);
    EXPECT_TRUE(meterNode.SawOpen());
    EXPECT_EQ(driver.FT_Close(meter), FT_OK);
}

TEST_F(TtyDiscoveryTest, OpenFindsOnlyListedAdaptersBySerialNumber)
{
    FT_HANDLE handle = nullptr;
    for (const char* serial : {"OTHER", "BELOW", "METER", "", "NOSUCH"}) {
        SCOPED_TRACE(serial);
        EXPECT_NE(driver.FT_OpenEx(const_cast<char*>(serial), FT_OPEN_BY_SERIAL_NUMBER, &handle),
                  FT_OK);
    }
    char unterminated[64];
    std::memset(unterminated, 'A', sizeof unterminated);
    EXPECT_NE(driver.FT_OpenEx(unterminated, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
}

TEST(TtyProgramData, EepromReadFillsIdsAndBoundedStringsFromSysfs)
{
    FakeTtySystem system;
    const std::string longSerial(80, 'S');
    system.Add({.name = "ttyUSB0",
                .serialNumber = longSerial,
                .product = std::string(100, 'D'),
                .manufacturer = std::string(40, 'M')});
    TtyDriver driver(system.Roots());

    // A listed serial number opens its adapter again, however long the attribute was.
    const std::string listed = SerialAt(driver, 0);
    EXPECT_EQ(listed, longSerial.substr(0, 63));
    const FT_HANDLE handle = OpenBySerial(driver, listed);

    // Each buffer is exactly its documented size, followed by a guard the copy must not reach.
    char manufacturer[32 + 1], manufacturerId[16 + 1], description[64 + 1], serial[64 + 1];
    std::memset(manufacturer, 0xBA, sizeof manufacturer);
    std::memset(manufacturerId, 0xBA, sizeof manufacturerId);
    std::memset(description, 0xBA, sizeof description);
    std::memset(serial, 0xBA, sizeof serial);
    FT_PROGRAM_DATA data{};
    data.Manufacturer = manufacturer;
    data.ManufacturerId = manufacturerId;
    data.Description = description;
    data.SerialNumber = serial;
    ASSERT_EQ(driver.FT_EE_Read(handle, &data), FT_OK);

    EXPECT_EQ(data.VendorId, 0x0403);
    EXPECT_EQ(data.ProductId, 0xB89C);
    EXPECT_EQ(std::string(serial), longSerial.substr(0, 63));
    EXPECT_EQ(std::string(description), std::string(63, 'D'));
    EXPECT_EQ(std::string(manufacturer), std::string(31, 'M'));
    EXPECT_EQ(std::string(manufacturerId), "");
    EXPECT_EQ(static_cast<unsigned char>(serial[64]), 0xBA);
    EXPECT_EQ(static_cast<unsigned char>(description[64]), 0xBA);
    EXPECT_EQ(static_cast<unsigned char>(manufacturer[32]), 0xBA);
    EXPECT_EQ(static_cast<unsigned char>(manufacturerId[16]), 0xBA);
    EXPECT_EQ(data.MaxPower, 90);
    EXPECT_EQ(data.SelfPowered, 0);
    EXPECT_EQ(data.RemoteWakeup, 1);

    // The kernel driver offers no way to rewrite the EEPROM.
    EXPECT_NE(driver.FT_EE_Program(handle, &data), FT_OK);
}

// The library reaches the backend through TAVRIN_DRIVER; tty is the default.
TEST(TtyEnvironment, DefaultBackendReadsItsRootsFromTheEnvironment)
{
    FakeTtySystem system;
    system.Add({.name = "ttyUSB0", .serialNumber = "METER1"});
    setenv("TAVRIN_SYSFS_ROOT", system.Roots().sysfs.c_str(), 1);
    setenv("TAVRIN_DEV_ROOT", system.Roots().dev.c_str(), 1);
    unsetenv("TAVRIN_DRIVER");
    const auto byDefault = CreateDriverFromEnvironment();
    setenv("TAVRIN_DRIVER", "tty", 1);
    const auto byName = CreateDriverFromEnvironment();
    unsetenv("TAVRIN_DRIVER");
    unsetenv("TAVRIN_SYSFS_ROOT");
    unsetenv("TAVRIN_DEV_ROOT");

    for (FtDriver* driver : {byDefault.get(), byName.get()}) {
        EXPECT_EQ(AdapterCount(*driver), 1u);
        const FT_HANDLE handle = OpenBySerial(*driver, "METER1");
        EXPECT_EQ(ConfigureLine(*driver, handle), FT_OK);
        EXPECT_EQ(driver->FT_Close(handle), FT_OK);
    }
}

}  // namespace
}  // namespace tavrin::test
