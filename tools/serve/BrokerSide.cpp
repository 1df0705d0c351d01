#include "serve/BrokerSide.h"

#include <algorithm>

#include "mqtt/Wakeup.h"
#include "serve/Discovery.h"
#include "serve/Payloads.h"
#include "service/Log.h"

namespace tavrin::serve {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using mqtt::MqttLink;
using service::Log;

// The longest the thread sleeps with nothing to do: the link's keep-alive needs a look now
// and then.
constexpr std::chrono::milliseconds kLongestSleep{1000};
constexpr std::chrono::seconds kSaveEvery{1};
constexpr std::chrono::seconds kSaveAtLatest{5};  // after kSaveEvery, even while sending
// A setting is a number or a name: anything longer is refused unread.
constexpr std::size_t kLongestCommand = 256;
// How long a clean stop waits for the broker to take the last states and "offline".
constexpr std::chrono::milliseconds kGoodbyeWait{2000};

class LinkSink : public MessageSink {
public:
    explicit LinkSink(MqttLink& link) : m_link(link) {}
    int Publish(const std::string& topic, const std::string& payload) override
    {
        return m_link.Publish(topic, payload, false);
    }

private:
    MqttLink& m_link;
};

mqtt::LinkSettings LinkSettingsOf(const ServeOptions& options, const Topics& topics)
{
    mqtt::LinkSettings settings = mqtt::LinkSettingsOf(options.broker, "tavrin-" + options.station);
    settings.willTopic = topics.Status();
    return settings;
}

}  // namespace

BrokerSide::BrokerSide(const ServeOptions& options, StationBoard& board, Wakeup& wakeup)
    : m_options(options),
      m_board(board),
      m_wakeup(wakeup),
      m_topics(options.station),
      m_outbox(options.dataDir),
      m_connection(LinkSettingsOf(options, m_topics), options.broker.url,
                   "readings wait in the journal", wakeup,
                   {[this](MqttLink& link) { OnConnected(link); },
                    [this] {
                        m_outbox.ConnectionLost();
                        m_board.SetConnected(false);
                    },
                    [this](int mid) {
                        m_outbox.Acknowledged(mid);
                        m_goodbyeDone = m_goodbyeDone || mid == m_goodbyeMid;
                    },
                    [this](const std::string& topic, std::string_view payload, bool retained) {
                        OnMessage(topic, payload, retained);
                    },
                    nullptr})
{}

BrokerSide::~BrokerSide()
{
    if (m_thread.joinable()) {
        Stop(kGoodbyeWait);
    }
}

void BrokerSide::Start()
{
    m_thread = std::thread([this] {
        Run();
        m_finished = true;
    });
}

void BrokerSide::Stop(std::chrono::milliseconds wait)
{
    m_stop = true;
    m_wakeup.Signal();
    const auto deadline = Clock::now() + wait + kGoodbyeWait;
    while (!m_finished && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    if (m_finished) {
        m_thread.join();
    } else {
        // Stuck in a connection attempt to a host that does not answer: the journal is synced
        // already, and the process may end without it.
        Log("the broker " + m_options.broker.url + " did not answer in time; stopping without it");
        m_thread.detach();
    }
}

void BrokerSide::Run()
{
    m_nextSave = Clock::now() + kSaveEvery;
    while (!m_stop) {
        for (const auto& [segment, entry] : m_board.Entries()) {
            m_outbox.Written(segment, entry.written);
        }
        if (MqttLink* link = m_connection.Ready()) {
            PublishNews(*link);
        }
        m_connection.Step(kLongestSleep);
        // Saved when the readings sent so far are acknowledged, that is between two samples,
        // so the file system's time does not hold up a reading on its way out.
        const auto saveNow = Clock::now();
        if ((saveNow >= m_nextSave && m_outbox.InFlight() == 0) ||
            saveNow >= m_nextSave + kSaveAtLatest) {
            m_outbox.Save();
            m_nextSave = Clock::now() + kSaveEvery;
        }
    }
    SayGoodbye();
    m_outbox.Save();
}

void BrokerSide::OnConnected(MqttLink& link)
{
    m_board.SetConnected(true);
    Log("connected to the broker " + m_options.broker.url + " as station " + m_options.station);
    // Everything retained goes out again: the broker may have lost it, and it is cheap.
    m_publishedStates.clear();
    m_publishedDiscovery.clear();
    link.Publish(m_topics.Status(), "online", true);
    if (m_options.acceptCommands) {
        link.Subscribe(m_topics.CommandFilter());
    }
    if (m_options.haDiscovery) {
        link.Subscribe(DiscoveryStatusTopic(m_options.haPrefix));
    }
}

void BrokerSide::OnMessage(const std::string& topic, std::string_view payload, bool retained)
{
    if (m_options.haDiscovery && topic == DiscoveryStatusTopic(m_options.haPrefix)) {
        if (payload == "online") {
            m_discoveryAgain = true;
        }
        return;
    }
    const auto command = m_topics.ParseCommand(topic);
    if (!command || !m_options.acceptCommands) {
        return;
    }
    std::string refusal;
    if (payload.size() > kLongestCommand) {
        refusal = "the value is longer than " + std::to_string(kLongestCommand) + " bytes";
    } else if (retained) {
        refusal = "a retained command is not taken (it would be applied again at every start)";
    } else if (!m_board.PostCommand({command->segment, command->setting, std::string(payload)})) {
        refusal = "too many commands are waiting";
    }
    if (!refusal.empty()) {
        Log("refused set/" + SafeSegment(command->setting) + " for " +
            SafeSegment(command->segment) + ": " + refusal);
        m_board.PostResult({command->segment, command->setting, false, refusal});
    }
}

void BrokerSide::PublishNews(MqttLink& link)
{
    for (const auto& [segment, entry] : m_board.Entries()) {
        if (!entry.served) {
            continue;
        }
        const std::string stateTopic = m_topics.State(segment);
        const std::string state = StatePayload(entry.card);
        if (m_publishedStates[stateTopic] != state && link.Publish(stateTopic, state, true) >= 0) {
            m_publishedStates[stateTopic] = state;
        }
        if (!m_options.haDiscovery) {
            continue;
        }
        for (const DiscoveryMessage& message :
             DiscoveryMessages(m_options.haPrefix, m_topics, entry.card)) {
            std::string& published = m_publishedDiscovery[message.topic];
            if ((m_discoveryAgain || published != message.payload) &&
                link.Publish(message.topic, message.payload, true) >= 0) {
                published = message.payload;
            }
        }
    }
    m_discoveryAgain = false;
    // Readings first: the reading that confirmed a setting goes out before its result.
    LinkSink sink(link);
    m_outbox.Pump(sink, m_topics);
    for (const CommandResult& result : m_board.TakeResults()) {
        link.Publish(m_topics.Result(result.segment),
                     ResultPayload(result.setting, result.ok, result.error), false);
    }
    for (const auto& [segment, entry] : m_board.Entries()) {
        m_board.SetAcknowledged(segment, m_outbox.AcknowledgedSeq(segment));
    }
}

void BrokerSide::SayGoodbye()
{
    MqttLink* link = m_connection.Ready();
    if (link == nullptr) {
        return;
    }
    PublishNews(*link);  // the meters' states, offline now that the meter side has stopped
    m_goodbyeMid = link->Publish(m_topics.Status(), "offline", true);
    // The broker acknowledges one client's QoS 1 messages in the order they came: when it has
    // acknowledged the status, it holds the states before it too.
    const auto deadline = Clock::now() + kGoodbyeWait;
    std::string error;
    while (m_goodbyeMid >= 0 && !m_goodbyeDone && Clock::now() < deadline &&
           link->Run(50ms, m_wakeup, error)) {
    }
    link->Disconnect();
    link->Run(50ms, m_wakeup, error);
    m_board.SetConnected(false);
}

}  // namespace tavrin::serve
