// A library object over the scripted driver with one meter plugged in and activated.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeFtDriver.h"
#include "link/CTavrinComm.h"
#include "link/Crc8.h"

namespace tavrin::testing {

// A reply line as the meter sends it: text, two check digits, one further character, CR.
inline std::string ReplyLine(const std::string& text)
{
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    return text + digits.high + digits.low + " \r";
}

// A command frame as the library sends it: text, two check digits, CR.
inline std::string FrameOf(const std::string& text)
{
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    return text + digits.high + digits.low + "\r";
}

class OneMeter : public ::testing::Test {
protected:
    void SetUp() override
    {
        driver.Plug(FakeAdapter{"TV000001"});
        comm.RefreshDevices();
        ASSERT_TRUE(comm.IsActive(0));
        driver.calls.clear();
        pauses.clear();
    }

    CFTDIDevice& Meter() { return *comm.Record(0); }
    FakeAdapter& Adapter() { return driver.adapters[0]; }
    // The meter will have sent this reply line by the next read.
    void MeterSends(const std::string& text) { Adapter().rx += ReplyLine(text); }
    // Frames written to the meter so far.
    const std::vector<std::string>& Written() { return Adapter().written; }
    // Text of the queued frame at a queue position.
    std::string Queued(int position) { return Meter().CommandQueue[position].Text; }
    int QueuedCount()
    {
        return (Meter().QueueWritePos - Meter().QueueReadPos + kQueueEntries) % kQueueEntries;
    }

    FakeFtDriver driver;
    std::vector<uint32_t> pauses;
    CTavrinComm comm{driver, [this](uint32_t ms) { pauses.push_back(ms); }};
};

}  // namespace tavrin::testing
