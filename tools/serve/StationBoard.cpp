/*
 * Holds what the two threads share, all of it under m_lock: the meters by topic segment, the
 * waiting commands and their results. Commands go from PostCommand to TakeCommands, and answers
 * come back through PostResult and TakeResults. Calls that bring the broker side news signal the
 * wakeup after the inner block has released the lock, so the woken thread need not wait for its
 * waker. PostCommand signals nothing, so the meter side has to keep asking.
 */
#include "serve/StationBoard.h"

#include "mqtt/Wakeup.h"

namespace tavrin::serve {

void StationBoard::AddJournal(const std::string& segment, const std::string& serial,
                              uint64_t written)
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        BoardEntry& entry = m_entries[segment];
        // An empty segment marks an entry without a card. A card from PutCard is kept; otherwise
        // the serial number serves as the name for now.
        if (entry.card.segment.empty()) {
            entry.card.segment = segment;
            entry.card.serial = serial;
            entry.card.name = serial;
        }
        entry.written = written;
    }
    m_wakeup.Signal();
}

void StationBoard::PutCard(const MeterCard& card)
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        BoardEntry& entry = m_entries[card.segment];
        // Only the card is replaced: the counts and latest values stay, and served never goes back
        // to false.
        entry.card = card;
        entry.served = true;
    }
    m_wakeup.Signal();
}

void StationBoard::Journaled(const std::string& segment, const Reading& reading)
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        BoardEntry& entry = m_entries[segment];
        entry.written = reading.seq;
        ++entry.readingsThisRun;
        entry.haveValues = true;
        entry.power = reading.power;
        entry.irradiance = reading.irradiance;
        entry.temperature = reading.temperature;
        // Keeps the card's wavelength current between two calls of PutCard.
        entry.card.wavelength = reading.wavelength;
    }
    m_wakeup.Signal();
}

std::vector<NetworkCommand> StationBoard::TakeCommands()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    std::vector<NetworkCommand> commands(m_commands.begin(), m_commands.end());
    m_commands.clear();
    return commands;
}

void StationBoard::PostResult(CommandResult result)
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_results.push_back(std::move(result));
    }
    m_wakeup.Signal();
}

bool StationBoard::PostCommand(NetworkCommand command)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_commands.size() >= kMostWaitingCommands) {
        return false;
    }
    m_commands.push_back(std::move(command));
    return true;
}

std::vector<CommandResult> StationBoard::TakeResults()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    std::vector<CommandResult> results;
    // The swap empties m_results without copying a result under the lock.
    results.swap(m_results);
    return results;
}

void StationBoard::SetConnected(bool connected)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_connected = connected;
}

void StationBoard::SetAcknowledged(const std::string& segment, uint64_t seq)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_entries[segment].acknowledged = seq;
}

std::map<std::string, BoardEntry> StationBoard::Entries() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_entries;
}

bool StationBoard::Connected() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_connected;
}

}  // namespace tavrin::serve
