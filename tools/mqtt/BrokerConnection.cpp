/*
 * Runs the broker connection as a small state machine that its owner advances by calling Step
 * again and again. Waiting sleeps until the next attempt is due, then builds a fresh link and
 * starts it; Connecting and Ready move data through that link. The broker's acceptance arrives as
 * an event during Run and makes the phase Ready. Failures end in Lost, which drops the link, sets
 * the next attempt and returns to Waiting.
 */
#include "mqtt/BrokerConnection.h"

#include <algorithm>

#include "mqtt/Wakeup.h"
#include "service/Log.h"

namespace tavrin::mqtt {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using service::Log;

constexpr std::chrono::seconds kLongestBackoff{60};
// A broker that has not answered CONNECT by then is given up and tried again.
constexpr std::chrono::seconds kConnectWait{10};
// The longest a wait between attempts lasts: the owner has its own work now and then.
constexpr std::chrono::milliseconds kLongestSleep{1000};

}  // namespace

BrokerConnection::BrokerConnection(LinkSettings settings, std::string brokerText,
                                   std::string waitingNote, Wakeup& wakeup, ConnectionEvents events)
    : m_settings(std::move(settings)),
      m_brokerText(std::move(brokerText)),
      m_waitingNote(std::move(waitingNote)),
      m_wakeup(wakeup),
      m_events(std::move(events))
{}

BrokerConnection::~BrokerConnection() = default;

MqttLink* BrokerConnection::Ready() const
{
    return m_phase == Phase::Ready ? m_link.get() : nullptr;
}

void BrokerConnection::Step(std::chrono::milliseconds wait)
{
    const auto now = Clock::now();
    if (m_phase == Phase::Waiting) {
        if (now < m_nextAttempt) {
            // The cast cuts off fractions, so the added 1 ms rounds up: with 0.4 ms left the wait
            // is 1 ms, not 0, which would make the owner spin.
            const auto untilAttempt =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_nextAttempt - now + 1ms);
            m_wakeup.Wait(-1, false, std::min({wait, kLongestSleep, untilAttempt}));
            return;
        }
        LinkEvents events;
        events.connected = [this](int reason) {
            if (reason != 0) {
                // Only noted, because this runs inside the link's own Run: destroying the link
                // here would pull it from under its caller. Step calls Lost once Run has returned.
                m_refusal = RefusalText(reason);
                return;
            }
            // Set before the ready handler runs, so that Ready() already returns the link to code
            // called from there.
            m_phase = Phase::Ready;
            m_backoff = std::chrono::seconds(1);
            m_lastProblem.clear();
            m_events.ready(*m_link);
        };
        // The link calls its events without testing them, and an empty std::function throws when
        // called, so the optional handlers are tested here. The ready handler is not tested and
        // must be set.
        events.acknowledged = [this](int mid) {
            if (m_events.acknowledged) {
                m_events.acknowledged(mid);
            }
        };
        events.message = [this](const std::string& topic, std::string_view payload, bool retained) {
            if (m_events.message) {
                m_events.message(topic, payload, retained);
            }
        };
        events.subscribed = [this](int mid, bool granted) {
            if (m_events.subscribed) {
                m_events.subscribed(mid, granted);
            }
        };
        m_link = std::make_unique<MqttLink>(m_settings, std::move(events));
        m_refusal.clear();
        Attempt();
        return;
    }
    std::string error;
    // A refusal explains more than the closed connection that may come with it, so its text wins
    // over Run's error.
    if (!m_link->Run(wait, m_wakeup, error)) {
        Lost(m_refusal.empty() ? error : m_refusal);
    } else if (!m_refusal.empty()) {
        Lost(m_refusal);
    } else if (m_phase == Phase::Connecting && Clock::now() > m_connectDeadline) {
        Lost("the broker did not answer the connection request");
    }
}

void BrokerConnection::Attempt()
{
    std::string error;
    if (!m_link->Start(error)) {
        Lost(error);
        return;
    }
    m_phase = Phase::Connecting;
    // Counted from the end of Start, so time spent opening the connection does not shorten the
    // broker's time to answer.
    m_connectDeadline = Clock::now() + kConnectWait;
}

// `reason` may refer to m_refusal, which must therefore stay unchanged until the end. The link is
// gone and the phase is Waiting before the lost handler runs, so Ready() gives nullptr there. The
// delay is used first and doubled afterwards: 1, 2, 4, 8, 16, 32, then 60 s, as 64 is capped.
void BrokerConnection::Lost(const std::string& reason)
{
    const bool wasReady = m_phase == Phase::Ready;
    m_link.reset();
    m_phase = Phase::Waiting;
    m_nextAttempt = Clock::now() + m_backoff;
    if (m_events.lost) {
        m_events.lost();
    }
    if (wasReady || reason != m_lastProblem) {
        Log((wasReady ? "lost the broker " : "cannot use the broker ") + m_brokerText + ": " +
            reason + " (" + m_waitingNote + "; trying again every 1 to 60 s)");
    }
    m_lastProblem = reason;
    m_backoff = std::min(m_backoff * 2, kLongestBackoff);
}

}  // namespace tavrin::mqtt
