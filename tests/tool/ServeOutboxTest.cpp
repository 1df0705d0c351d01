// The publisher's outbox: readings leave in seq order per meter, at most kMostInFlight wait for
// their acknowledgement, the stored seq moves only over an unbroken run of acknowledgements,
// and a lost connection sends again everything not acknowledged.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "serve/Journal.h"
#include "serve/Outbox.h"
#include "serve/Topics.h"

namespace tavrin::serve {
namespace {

// Takes every message and remembers it by id.
struct RecordingSink : MessageSink {
    int Publish(const std::string& topic, const std::string& payload) override
    {
        if (refuse) {
            return -1;
        }
        sent.push_back({topic, payload});
        return ++lastMid;
    }
    struct Message {
        std::string topic;
        std::string payload;
    };
    std::vector<Message> sent;
    int lastMid = 0;
    bool refuse = false;
};

// The seq of a reading payload.
uint64_t SeqOf(const std::string& payload)
{
    return std::stoull(payload.substr(payload.find("\"seq\":") + 6));
}

class OutboxTest : public testing::Test {
protected:
    uint64_t Journal(const std::string& segment, int count)
    {
        auto& journal = m_journals[segment];
        if (!journal) {
            journal = std::make_unique<MeterJournal>(m_scratch.Path() / segment, 0);
        }
        std::string error;
        for (int k = 0; k < count; ++k) {
            Reading reading;
            reading.time = "2025-03-14T10:00:00.000Z";
            reading.serial = segment;
            EXPECT_TRUE(journal->Append(reading, error));
        }
        return journal->LastSeq();
    }

    test::ScratchFolder m_scratch;
    std::map<std::string, std::unique_ptr<MeterJournal>> m_journals;
    Topics m_topics{"lab"};
};

TEST_F(OutboxTest, SendsEachMetersReadingsInOrderWithABoundInFlight)
{
    Outbox outbox(m_scratch.Path());
    outbox.Written("A", Journal("A", 300));
    outbox.Written("B", Journal("B", 5));
    RecordingSink sink;
    outbox.Pump(sink, m_topics);
    EXPECT_EQ(sink.sent.size(), Outbox::kMostInFlight);
    EXPECT_EQ(outbox.InFlight(), Outbox::kMostInFlight);

    // Acknowledge everything, as the broker does, and pump until the journals are drained.
    for (int mid = 1; mid <= sink.lastMid || outbox.InFlight() > 0;) {
        for (; mid <= sink.lastMid; ++mid) {
            outbox.Acknowledged(mid);
        }
        outbox.Pump(sink, m_topics);
    }
    std::map<std::string, std::vector<uint64_t>> seqs;
    for (const auto& message : sink.sent) {
        seqs[message.topic].push_back(SeqOf(message.payload));
    }
    ASSERT_EQ(seqs["tavrin/lab/A/reading"].size(), 300u);
    ASSERT_EQ(seqs["tavrin/lab/B/reading"].size(), 5u);
    for (const auto& [topic, list] : seqs) {
        for (std::size_t k = 0; k < list.size(); ++k) {
            EXPECT_EQ(list[k], k + 1) << topic;
        }
    }
    EXPECT_EQ(outbox.AcknowledgedSeq("A"), 300u);
    EXPECT_EQ(outbox.AcknowledgedSeq("B"), 5u);
}

TEST_F(OutboxTest, StoresOnlyAnUnbrokenRunOfAcknowledgements)
{
    Outbox outbox(m_scratch.Path());
    outbox.Written("A", Journal("A", 4));
    RecordingSink sink;
    outbox.Pump(sink, m_topics);
    outbox.Acknowledged(2);
    outbox.Acknowledged(3);
    EXPECT_EQ(outbox.AcknowledgedSeq("A"), 0u);  // 1 is still out: a restart must send it
    outbox.Acknowledged(1);
    EXPECT_EQ(outbox.AcknowledgedSeq("A"), 3u);
    outbox.Acknowledged(99);  // a state or status message: not the outbox's
    outbox.Save();

    // A restart reads the stored seq and starts after it.
    Outbox restarted(m_scratch.Path());
    restarted.Written("A", 4);
    RecordingSink again;
    restarted.Pump(again, m_topics);
    ASSERT_EQ(again.sent.size(), 1u);
    EXPECT_EQ(SeqOf(again.sent[0].payload), 4u);
}

TEST_F(OutboxTest, SendsAgainWhatALostConnectionLeftUnacknowledged)
{
    Outbox outbox(m_scratch.Path());
    outbox.Written("A", Journal("A", 3));
    RecordingSink sink;
    outbox.Pump(sink, m_topics);
    outbox.Acknowledged(1);
    outbox.ConnectionLost();
    EXPECT_EQ(outbox.InFlight(), 0u);
    outbox.Acknowledged(2);  // a late id of the old connection changes nothing

    RecordingSink next;
    outbox.Pump(next, m_topics);
    ASSERT_EQ(next.sent.size(), 2u);
    EXPECT_EQ(SeqOf(next.sent[0].payload), 2u);
    EXPECT_EQ(SeqOf(next.sent[1].payload), 3u);
}

TEST_F(OutboxTest, AFailingLinkLosesNothing)
{
    Outbox outbox(m_scratch.Path());
    outbox.Written("A", Journal("A", 2));
    RecordingSink sink;
    sink.refuse = true;
    outbox.Pump(sink, m_topics);
    EXPECT_EQ(outbox.InFlight(), 0u);
    sink.refuse = false;
    outbox.Pump(sink, m_topics);
    ASSERT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(SeqOf(sink.sent[0].payload), 1u);
}

}  // namespace
}  // namespace tavrin::serve
