#include "collect/Collector.h"

#include <algorithm>
#include <stdexcept>

#include "service/Log.h"
#include "service/UtcTime.h"

namespace tavrin::collect {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using service::Log;
using service::Shown;

// A batch is written once its oldest message is this old, or once it holds kLargestBatch.
constexpr std::chrono::milliseconds kBatchAge{500};
constexpr std::size_t kLargestBatch = 5000;
// The longest the loop waits with nothing to write: it looks at the stop request this often.
constexpr std::chrono::milliseconds kLongestWait{200};
// Stations and meters whose unsound payloads are counted one by one; more are counted in all.
constexpr std::size_t kMostRefusedSenders = 1000;
// How long a stop waits for the broker to take the DISCONNECT.
constexpr std::chrono::milliseconds kGoodbyeWait{100};
// A database that refused a batch is tried again this often.
constexpr std::chrono::milliseconds kRetryWrite{1000};

int64_t Now()
{
    return service::UnixMilliseconds(std::chrono::system_clock::now());
}

std::string Named(const MeterKey& key)
{
    return Shown(key.station) + (key.serial.empty() ? "" : "/" + Shown(key.serial));
}

mqtt::LinkSettings PersistentSession(const CollectOptions& options)
{
    mqtt::LinkSettings settings = mqtt::LinkSettingsOf(options.broker, options.clientId);
    settings.cleanSession = false;
    return settings;
}

}  // namespace

Collector::Collector(const CollectOptions& options)
    : m_store(options.db),
      m_connection(PersistentSession(options), options.broker.url,
                   "the broker keeps the readings for this collector's client ID meanwhile",
                   m_wakeup,
                   {[this](mqtt::MqttLink& link) { OnConnected(link); }, nullptr, nullptr,
                    [this](const std::string& topic, std::string_view payload, bool) {
                        Take(topic, payload);
                    },
                    [this](int mid, bool granted) { OnSubscribed(mid, granted); }})
{}

void Collector::OnConnected(mqtt::MqttLink& link)
{
    Log("connected to the broker " + m_connection.BrokerText());
    // A session the broker kept holds these already; asking again costs nothing.
    m_subscribing.clear();
    for (const char* filter : {kStatusFilter, kStateFilter, kReadingFilter}) {
        const int mid = link.Subscribe(filter);
        if (mid >= 0) {
            m_subscribing.emplace(mid, filter);
        }
    }
}

// Readings published before the broker granted the filters reach no session of this
// collector, so the log says when storing really begins, or that a filter was refused.
void Collector::OnSubscribed(int mid, bool granted)
{
    const auto asked = m_subscribing.find(mid);
    if (asked == m_subscribing.end()) {
        return;
    }
    if (!granted) {
        Log("the broker refused the subscription to " + asked->second +
            ": its access rules must let this client read tavrin/#");
        m_subscribing.clear();  // storing does not fully begin: no line says it does
        return;
    }
    m_subscribing.erase(asked);
    if (m_subscribing.empty()) {
        Log("subscribed: storing what the stations publish");
    }
}

void Collector::Take(const std::string& topic, std::string_view payload)
{
    const std::optional<IncomingTopic> parsed = ParseTopic(topic);
    if (!parsed) {
        return;  // not a topic of ours: the filters let nothing else through
    }
    const MeterKey from{parsed->station, parsed->serial};
    std::string problem = parsed->problem;
    const int64_t heard = Now();
    const std::size_t before = m_batch.Size();
    const char* what = "";
    switch (parsed->kind) {
        case IncomingTopic::Kind::Status:
            what = "status";
            if (problem.empty()) {
                if (const auto online = ParseStatus(payload, problem)) {
                    m_batch.statuses.push_back({parsed->station, *online, heard});
                }
            }
            break;
        case IncomingTopic::Kind::State:
            what = "state";
            if (problem.empty()) {
                if (auto state = ParseState(payload, problem)) {
                    m_batch.states.push_back({from, std::move(*state), heard});
                }
            }
            break;
        case IncomingTopic::Kind::Reading:
            what = "reading";
            if (problem.empty()) {
                if (const auto reading = ParseReading(payload, problem)) {
                    m_batch.readings.push_back({from, *reading, heard});
                }
            }
            break;
    }
    if (!problem.empty()) {
        Refuse(from, what, problem);
    }
    if (before == 0 && m_batch.Size() > 0) {
        m_batchSince = Clock::now();
    }
}

void Collector::Refuse(const MeterKey& from, const char* what, const std::string& problem)
{
    ++m_totals.refused;
    auto known = m_refusedFrom.find(from);
    if (known == m_refusedFrom.end()) {
        if (m_refusedFrom.size() >= kMostRefusedSenders) {
            if (!m_tooManyToSay) {
                Log("more than " + std::to_string(kMostRefusedSenders) +
                    " stations and meters sent payloads that were refused; further ones are "
                    "counted, not said");
                m_tooManyToSay = true;
            }
            return;
        }
        known = m_refusedFrom.emplace(from, 0).first;
        Log("refused a " + std::string(what) + " from " + Named(from) + ": " + problem +
            " (said once for this station and meter; the count is in the last line)");
    }
    ++known->second;
}

bool Collector::CommitDue() const
{
    return !m_batch.Empty() &&
           (m_batch.Size() >= kLargestBatch || Clock::now() - m_batchSince >= kBatchAge);
}

bool Collector::Commit()
{
    if (m_batch.Empty()) {
        return true;
    }
    CommitResult result;
    try {
        result = m_store.Commit(m_batch);
    } catch (const std::runtime_error& error) {
        if (error.what() != m_writeProblem) {
            m_writeProblem = error.what();
            Log("cannot write " + std::to_string(m_batch.Size()) + " messages: " + m_writeProblem +
                " (taking no more from the broker, which keeps them, until the database "
                "takes these)");
        }
        return false;
    }
    if (!m_writeProblem.empty()) {
        Log("the database takes readings again");
        m_writeProblem.clear();
    }
    m_batch = Batch();
    m_totals.stored += result.stored;
    m_totals.duplicates += result.duplicates;
    m_totals.conflicts += result.conflicts.size();
    for (const auto& [meter, seq] : result.conflicts) {
        if (m_conflictsSaid.insert(meter).second) {
            Log("reading " + std::to_string(seq) + " of " + Named(meter) +
                " came with other values than the one stored under that seq (did the station's "
                "journal start again?); the stored one is kept (said once for this meter)");
        }
    }
    return true;
}

void Collector::WaitForDatabase(bool (*stopRequested)())
{
    // The broker connection is left alone meanwhile: nothing more is taken, and what comes
    // waits in the session the broker keeps.
    while (!stopRequested() && !Commit()) {
        m_wakeup.Wait(-1, false, kRetryWrite);
    }
}

void Collector::Run(bool (*stopRequested)())
{
    while (!stopRequested()) {
        std::chrono::milliseconds wait = kLongestWait;
        if (!m_batch.Empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                m_batchSince + kBatchAge - Clock::now());
            wait = std::clamp(left, 0ms, kLongestWait);
        }
        m_connection.Step(wait);
        if (CommitDue() && !Commit()) {
            WaitForDatabase(stopRequested);
        }
    }
    // What the broker hands over until it takes the DISCONNECT is acknowledged already: it is
    // written with the rest.
    Goodbye();
    const bool written = Commit();
    Log("stopped: " + std::to_string(m_totals.stored) + " readings stored, " +
        std::to_string(m_totals.duplicates) + " copies dropped, " +
        std::to_string(m_totals.refused) + " payloads refused, " +
        std::to_string(m_totals.conflicts) + " readings in conflict with stored ones kept out");
    if (!written) {
        throw std::runtime_error(
            std::to_string(m_batch.Size()) +
            " messages could not be written to the database: " + m_writeProblem);
    }
}

void Collector::Goodbye()
{
    mqtt::MqttLink* link = m_connection.Ready();
    if (link == nullptr) {
        return;
    }
    // The session stays with the broker: what comes meanwhile waits for the next start.
    link->Disconnect();
    std::string error;
    link->Run(kGoodbyeWait, m_wakeup, error);
}

}  // namespace tavrin::collect
