/*
 * Moves readings from the journals to the sink and tracks them until they are acknowledged.
 * Written() raises a queue's limit, Pump() publishes up to it, and Acknowledged() finds the
 * reading by message id and moves the stored seq. ConnectionLost() takes each queue back to that
 * stored seq.
 */
#include "serve/Outbox.h"

#include "serve/Payloads.h"
#include "serve/Topics.h"

namespace tavrin::serve {

// `sent` and `reader` start from the store, so it must stay declared before them.
Outbox::MeterQueue::MeterQueue(const std::filesystem::path& folder)
    : folder(folder),
      store(folder),
      sent(store.Acknowledged()),
      reader(std::make_unique<JournalReader>(folder, sent))
{}

Outbox::MeterQueue& Outbox::Queue(const std::string& segment)
{
    auto found = m_queues.find(segment);
    if (found == m_queues.end()) {
        // m_messages keeps pointers to these queues; a std::map does not move its elements when
        // others are added.
        found = m_queues.try_emplace(segment, m_dataDir / segment).first;
    }
    return found->second;
}

void Outbox::Written(const std::string& segment, uint64_t written)
{
    Queue(segment).written = written;
}

void Outbox::Pump(MessageSink& sink, const Topics& topics)
{
    bool moved = true;
    while (moved && m_messages.size() < kMostInFlight) {
        moved = false;
        for (auto& [segment, queue] : m_queues) {
            if (queue.sent >= queue.written || m_messages.size() >= kMostInFlight) {
                continue;
            }
            const auto reading = queue.reader->Next();
            if (!reading) {
                // Without this, each later Pump() would look for the missing lines again.
                queue.sent = queue.written;  // lines lost to a power cut: nothing to send
                continue;
            }
            const int mid = sink.Publish(topics.Reading(segment), ReadingPayload(*reading));
            if (mid < 0) {
                // The link is failing: this reading is read again next time.
                queue.reader = std::make_unique<JournalReader>(queue.folder, queue.sent);
                return;
            }
            queue.sent = reading->seq;
            queue.inFlight.emplace_back(reading->seq, false);
            m_messages[mid] = {&queue, reading->seq};
            moved = true;
        }
    }
}

void Outbox::Acknowledged(int mid)
{
    const auto found = m_messages.find(mid);
    if (found == m_messages.end()) {
        return;  // a state, status or discovery message
    }
    auto [queue, seq] = found->second;
    m_messages.erase(found);
    // Acknowledgements may come out of order. With 5, 6 and 7 in flight, one for 6 only marks it;
    // when 5 follows, 5 and 6 are both stored and removed.
    for (auto& [waiting, acknowledged] : queue->inFlight) {
        if (waiting == seq) {
            acknowledged = true;
        }
    }
    // The stored seq moves only over an unbroken run, so a restart never skips a reading.
    while (!queue->inFlight.empty() && queue->inFlight.front().second) {
        queue->store.Acknowledge(queue->inFlight.front().first);
        queue->inFlight.pop_front();
    }
}

void Outbox::ConnectionLost()
{
    m_messages.clear();
    for (auto& [segment, queue] : m_queues) {
        queue.inFlight.clear();
        // A reading acknowledged behind a gap is sent again, so the broker may get it twice.
        queue.sent = queue.store.Acknowledged();
        queue.reader = std::make_unique<JournalReader>(queue.folder, queue.sent);
    }
}

void Outbox::Save()
{
    for (auto& [segment, queue] : m_queues) {
        queue.store.Save();
    }
}

uint64_t Outbox::AcknowledgedSeq(const std::string& segment) const
{
    const auto found = m_queues.find(segment);
    return found == m_queues.end() ? 0 : found->second.store.Acknowledged();
}

}  // namespace tavrin::serve
