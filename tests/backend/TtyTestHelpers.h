// Small steps that the backend tests share: the driver calls the library makes, and bounded
// waits on the meter's end of a pseudo-terminal. The waits only keep a broken test from
// hanging; no test asserts how long anything took.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "drivers/tty/TtyDriver.h"

namespace tavrin::test {

inline constexpr std::chrono::seconds kPatience{5};

inline DWORD AdapterCount(FtDriver& driver)
{
    DWORD count = 0xBABABABA;
    EXPECT_EQ(driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    return count;
}

inline std::string SerialAt(FtDriver& driver, uintptr_t index)
{
    char serial[64];
    if (driver.FT_ListDevices(reinterpret_cast<void*>(index), serial,
                              FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER) != FT_OK)
        return "<none>";
    return serial;
}

inline FT_HANDLE OpenBySerial(FtDriver& driver, const std::string& serial)
{
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(
        driver.FT_OpenEx(const_cast<char*>(serial.c_str()), FT_OPEN_BY_SERIAL_NUMBER, &handle),
        FT_OK);
    return handle;
}

// The line set-up the library performs on every new link; the first failing status.
inline FT_STATUS ConfigureLine(FtDriver& driver, FT_HANDLE handle)
{
    FT_STATUS status = driver.FT_SetBaudRate(handle, 19200);
    if (status == FT_OK)
        status =
            driver.FT_SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
    if (status == FT_OK)
        status = driver.FT_SetFlowControl(handle, FT_FLOW_NONE, 0, 0);
    if (status == FT_OK)
        status = driver.FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX);
    if (status == FT_OK)
        status = driver.FT_SetTimeouts(handle, 1000, 250);
    return status;
}

inline bool WaitUntil(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// What the meter's side receives: waits for count bytes or gives up.
inline std::string ReadFromMaster(int master, std::size_t count)
{
    std::string text;
    WaitUntil([&] {
        char buffer[256];
        pollfd entry{master, POLLIN, 0};
        if (poll(&entry, 1, 10) > 0) {
            const ssize_t n = read(master, buffer, std::min(sizeof buffer, count - text.size()));
            if (n > 0)
                text.append(buffer, static_cast<std::size_t>(n));
        }
        return text.size() >= count;
    });
    return text;
}

inline void WriteToMaster(int master, const std::string& text)
{
    ASSERT_EQ(write(master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// Bytes waiting for the handle, once the pseudo-terminal has passed them on.
inline DWORD WaitForReceived(FtDriver& driver, FT_HANDLE handle, DWORD expected)
{
    DWORD rx = 0;
    WaitUntil([&] {
        DWORD tx = 0;
        DWORD event = 0;
        return driver.FT_GetStatus(handle, &rx, &tx, &event) == FT_OK && rx >= expected;
    });
    return rx;
}

}  // namespace tavrin::test
