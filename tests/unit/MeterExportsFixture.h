// One active meter, with a look into its command queue and a way to have it answer the
// command that the polling cycle sends next.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fakes/MeterFixture.h"

namespace tavrin::testing {

struct QueuedEntry {
    std::string frame;
    ResponseCode code;
    bool operator==(const QueuedEntry&) const = default;
};

inline void PrintTo(const QueuedEntry& entry, std::ostream* os)
{
    *os << ::testing::PrintToString(entry.frame) << " code " << entry.code;
}

class MeterExports : public OneMeter {
protected:
    // The frames waiting for the meter in slot 0, oldest first.
    std::vector<QueuedEntry> QueueEntries()
    {
        std::vector<QueuedEntry> entries;
        const CFTDIDevice& meter = Meter();
        for (uint16_t pos = meter.QueueReadPos; pos != meter.QueueWritePos;
             pos = static_cast<uint16_t>((pos + 1) % kQueueEntries)) {
            entries.push_back({meter.CommandQueue[pos].Text,
                               static_cast<ResponseCode>(meter.CommandQueue[pos].Code)});
        }
        return entries;
    }

    // Forgets the frames that are still waiting; the meter never sees them.
    void DropQueued() { Meter().QueueReadPos = Meter().QueueWritePos; }

    // One polling cycle writes the oldest queued frame; the meter answers it with text, and
    // the next cycle reads and decodes the answer. The periodic status request is held off,
    // since it would take the place of the command whose answer is scripted here.
    void SendQueuedAndAnswer(const std::string& text)
    {
        Cycle();
        MeterSends(text);
        Cycle();
    }

    void Cycle()
    {
        Meter().StatusPollCountdown = 0;  // reloaded, never a multiple of 10 this cycle
        comm.UpdateData();
    }
};

}  // namespace tavrin::testing
