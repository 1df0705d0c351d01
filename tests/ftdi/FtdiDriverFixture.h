// The ftdi backend's driver over a fresh emulated USB bus of its own, for each test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "EmulatedUsbBus.h"
#include "drivers/ftdi/FtdiDriver.h"
#include "fakes/ProgramDataBlock.h"

namespace tavrin::ftdi_chip::testing {

// A chip with the meter's adapter identity and the given serial number and IDs.
inline ChipSetup MeterChip(std::string serialNumber, uint16_t vendorId = 0x0403,
                           uint16_t productId = 0xB89C)
{
    ChipSetup setup;
    setup.adapter.serialNumber = std::move(serialNumber);
    setup.adapter.vendorId = vendorId;
    setup.adapter.productId = productId;
    return setup;
}

class FtdiDriverFixture : public ::testing::Test {
protected:
    static constexpr auto kHotplugWait = std::chrono::seconds(3);

    // The adapter count; libusb learns of plugging and pulling from its hotplug monitor, on
    // a thread of its own, so a test waits for the count it expects.
    bool CountBecomes(DWORD expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + kHotplugWait;
        for (;;) {
            DWORD count = 0;
            if (driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) == FT_OK &&
                count == expected) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::vector<std::string> ListedSerials()
    {
        std::vector<std::string> serials;
        for (uintptr_t index = 0;; ++index) {
            char serial[64] = {};
            if (driver.FT_ListDevices(reinterpret_cast<void*>(index), serial,
                                      FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER) != FT_OK) {
                return serials;
            }
            serials.push_back(serial);
        }
    }

    FT_HANDLE Open(const std::string& serial)
    {
        FT_HANDLE handle = nullptr;
        EXPECT_EQ(
            driver.FT_OpenEx(const_cast<char*>(serial.c_str()), FT_OPEN_BY_SERIAL_NUMBER, &handle),
            FT_OK)
            << serial;
        return handle;
    }

    // The line the library sets up for a meter.
    void SetUpMeterLine(FT_HANDLE handle)
    {
        EXPECT_EQ(driver.FT_SetBaudRate(handle, 19200), FT_OK);
        EXPECT_EQ(
            driver.FT_SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE),
            FT_OK);
        EXPECT_EQ(driver.FT_SetFlowControl(handle, FT_FLOW_NONE, 0, 0), FT_OK);
        EXPECT_EQ(driver.FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
        EXPECT_EQ(driver.FT_SetTimeouts(handle, 1000, 250), FT_OK);
    }

    // What the chip of the given name has: runs read on it under the bus's lock.
    template <typename Result>
    Result FromChip(const std::string& name, const std::function<Result(EmulatedChip&)>& read)
    {
        Result result{};
        EXPECT_TRUE(bus.WithChip(name, [&](EmulatedChip& chip) { result = read(chip); })) << name;
        return result;
    }

    EmulatedUsbBus bus;
    ftdi::FtdiDriver driver;  // after the bus: it goes first
};

}  // namespace tavrin::ftdi_chip::testing
