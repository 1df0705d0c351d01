// One meter on the scripted driver, opened and active in slot 0, with helpers to look into its
// command queue and to make it answer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fakes/FakeFtDriver.h"
#include "link/CTavrinComm.h"
#include "link/Crc8.h"

namespace tavrin::testing {

// A line as the meter sends it: the reply text, its two check digits, one further character
// and a carriage return.
inline std::string ReplyLine(std::string_view text)
{
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    std::string line(text);
    line += digits.high;
    line += digits.low;
    line += " \r";
    return line;
}

struct QueuedEntry {
    std::string frame;
    uint16_t code;
    bool operator==(const QueuedEntry&) const = default;
};

inline void PrintTo(const QueuedEntry& entry, std::ostream* os)
{
    *os << ::testing::PrintToString(entry.frame) << " code " << entry.code;
}

class MeterFixture : public ::testing::Test {
protected:
    MeterFixture()
    {
        driver.Plug(FakeAdapter{"TV000001"});
        comm.RefreshDevices();
    }

    CFTDIDevice& Meter() { return *comm.Record(0); }
    FakeAdapter& Adapter() { return driver.adapters[0]; }

    // The frames waiting to be sent to the meter in slot 0, oldest first.
    std::vector<QueuedEntry> Queued()
    {
        std::vector<QueuedEntry> entries;
        const CFTDIDevice& meter = Meter();
        for (uint16_t pos = meter.QueueReadPos; pos != meter.QueueWritePos;
             pos = static_cast<uint16_t>((pos + 1) % kQueueEntries)) {
            entries.push_back({meter.CommandQueue[pos].Text, meter.CommandQueue[pos].Code});
        }
        return entries;
    }

    void DropQueued() { Meter().QueueReadPos = Meter().QueueWritePos; }

    // The meter's next line waits in the driver for the library to read it.
    void MeterSends(std::string_view text) { Adapter().rx += ReplyLine(text); }

    // One polling cycle writes the oldest queued frame; the meter answers it with text, and
    // the next cycle reads and decodes the answer.
    void SendQueuedAndAnswer(std::string_view text)
    {
        comm.UpdateData();
        MeterSends(text);
        comm.UpdateData();
    }

    FakeFtDriver driver;
    std::vector<uint32_t> pauses;
    CTavrinComm comm{driver, [this](uint32_t ms) { pauses.push_back(ms); }};
};

}  // namespace tavrin::testing
