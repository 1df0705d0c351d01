// The publisher: sends each meter's readings from its journal, in seq order, as QoS 1
// messages, and keeps the last seq the broker acknowledged. At most kMostInFlight messages
// wait for their acknowledgement at any time, so a backlog of any length drains with bounded
// memory; meters take turns, so each one's backlog moves.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "serve/AckStore.h"
#include "serve/JournalReader.h"

namespace tavrin::serve {

class Topics;

// What the outbox publishes through; the broker link in the service, a recorder in tests.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // The message's id, which comes back in Outbox::Acknowledged(); -1 when it was not taken.
    virtual int Publish(const std::string& topic, const std::string& payload) = 0;
};

class Outbox {
public:
    static constexpr std::size_t kMostInFlight = 200;

    explicit Outbox(std::filesystem::path dataDir) : m_dataDir(std::move(dataDir)) {}

    // The meter's journal holds readings up to `written`.
    void Written(const std::string& segment, uint64_t written);
    // Publishes what the journals hold and the broker has not acknowledged, oldest first.
    void Pump(MessageSink& sink, const Topics& topics);
    void Acknowledged(int mid);
    // The connection is gone: what was in flight goes out again on the next one.
    void ConnectionLost();
    // Keeps the acknowledged seqs on disk.
    void Save();

    uint64_t AcknowledgedSeq(const std::string& segment) const;
    std::size_t InFlight() const { return m_messages.size(); }

private:
    struct MeterQueue {
        explicit MeterQueue(const std::filesystem::path& folder);
        std::filesystem::path folder;
        AckStore store;
        uint64_t written = 0;  // last seq in the journal
        uint64_t sent = 0;     // last seq handed to the sink
        std::unique_ptr<JournalReader> reader;
        std::deque<std::pair<uint64_t, bool>> inFlight;  // seq, acknowledged; in seq order
    };
    MeterQueue& Queue(const std::string& segment);

    std::filesystem::path m_dataDir;
    std::map<std::string, MeterQueue> m_queues;                  // by segment
    std::map<int, std::pair<MeterQueue*, uint64_t>> m_messages;  // by message id
};

}  // namespace tavrin::serve
