// The collector: subscribes on the broker, with a session the broker keeps while it is away, to
// every station's status, every meter's state and every reading; checks each payload and
// writes what is sound to the database in transactions at most a second old. A payload that is
// not sound is counted and said in the log once per station and meter, and never stops it.
//
// All of it runs on the calling thread: libmosquitto is driven from here, as the station
// service does, so nothing is shared between threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "collect/CollectOptions.h"
#include "collect/ReadingStore.h"
#include "mqtt/BrokerConnection.h"
#include "mqtt/Wakeup.h"

namespace tavrin::collect {

// What the collector did, for its last log line.
struct CollectTotals {
    uint64_t stored = 0;      // readings written
    uint64_t duplicates = 0;  // copies of readings stored before, dropped
    uint64_t refused = 0;     // payloads that were not sound
    uint64_t conflicts = 0;   // readings whose seq was stored with other values, kept out
};

class Collector {
public:
    // Opens the database. Throws std::runtime_error.
    explicit Collector(const CollectOptions& options);

    // Runs until `stopRequested` says so; then writes what it holds and disconnects, leaving
    // its session with the broker.
    void Run(bool (*stopRequested)());

    // A message as the broker hands it over (public for tests).
    void Take(const std::string& topic, std::string_view payload);
    // Writes what it holds; false, said in the log, when the database refuses (the batch is
    // kept for the next try).
    bool Commit();
    // Messages taken and not yet written.
    std::size_t Holding() const { return m_batch.Size(); }
    const CollectTotals& Totals() const { return m_totals; }

private:
    void OnConnected(mqtt::MqttLink& link);
    void OnSubscribed(int mid, bool granted);
    void Refuse(const MeterKey& from, const char* what, const std::string& problem);
    bool CommitDue() const;
    void WaitForDatabase(bool (*stopRequested)());
    void Goodbye();

    ReadingStore m_store;
    mqtt::Wakeup m_wakeup;
    mqtt::BrokerConnection m_connection;
    Batch m_batch;
    std::chrono::steady_clock::time_point m_batchSince{};  // when its oldest message came
    CollectTotals m_totals;
    std::map<MeterKey, uint64_t> m_refusedFrom;  // refusals by station and meter, bounded
    bool m_tooManyToSay = false;                 // more senders of unsound payloads than kept
    std::set<MeterKey> m_conflictsSaid;          // meters whose conflicting seq was said
    std::string m_writeProblem;  // why the last commit failed; empty when it went through
    std::map<int, std::string> m_subscribing;  // filters asked for on this connection, by id
};

}  // namespace tavrin::collect
