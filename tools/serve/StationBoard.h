// What the meter side (the thread that drives the library) and the broker side (the thread
// that talks to the broker) tell each other, and what the metrics endpoint shows: one lock,
// held only to copy a few fields in or out. The meter side signals the broker side's wakeup
// whenever it has news for it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "serve/MeterCard.h"
#include "serve/Reading.h"

namespace tavrin::mqtt {
class Wakeup;
}  // namespace tavrin::mqtt

namespace tavrin::serve {

using mqtt::Wakeup;

// One meter as the board shows it.
struct BoardEntry {
    MeterCard card;
    bool served = false;        // attached at some time while this process runs
    uint64_t written = 0;       // last seq in its journal
    uint64_t acknowledged = 0;  // last seq the broker acknowledged
    uint64_t readingsThisRun = 0;
    bool haveValues = false;   // the values below come from a reading
    float power = 0.0f;        // latest reading [W]
    float irradiance = 0.0f;   // [W/cm^2]
    float temperature = 0.0f;  // [deg C]
};

// A setting sent over the network.
struct NetworkCommand {
    std::string segment;  // the meter's topic segment, as the topic gave it
    std::string setting;  // the last topic level: "wavelength", "name", or anything else
    std::string value;    // the payload
};

// The answer to a NetworkCommand.
struct CommandResult {
    std::string segment;
    std::string setting;
    bool ok = false;
    std::string error;
};

class StationBoard {
public:
    explicit StationBoard(Wakeup& wakeup) : m_wakeup(wakeup) {}

    // ---- meter side
    // A meter's journal, found on disk or just opened, whose readings the broker side sends.
    void AddJournal(const std::string& segment, const std::string& serial, uint64_t written);
    // The meter's card changed (taken in, gone, renamed, a new software version known ...).
    void PutCard(const MeterCard& card);
    void Journaled(const std::string& segment, const Reading& reading);
    std::vector<NetworkCommand> TakeCommands();
    void PostResult(CommandResult result);

    // ---- broker side
    // False when too many commands wait already (the sender gets a refusal).
    bool PostCommand(NetworkCommand command);
    std::vector<CommandResult> TakeResults();
    void SetConnected(bool connected);
    void SetAcknowledged(const std::string& segment, uint64_t seq);

    // ---- anyone
    std::map<std::string, BoardEntry> Entries() const;  // by segment
    bool Connected() const;

private:
    // Commands not yet handled; more are refused, which bounds what the network can queue.
    static constexpr std::size_t kMostWaitingCommands = 32;

    Wakeup& m_wakeup;
    mutable std::mutex m_lock;
    std::map<std::string, BoardEntry> m_entries;
    std::deque<NetworkCommand> m_commands;
    std::vector<CommandResult> m_results;
    bool m_connected = false;
};

}  // namespace tavrin::serve
