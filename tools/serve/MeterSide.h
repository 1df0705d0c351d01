// The meter side of the station: drives the library on the calling thread, takes every meter
// in as it appears, takes a reading of each at every interval through the queued exports only
// (ReadingRound), journals it, and applies the settings that came over the network.
//
// Timing. The library moves one queued command per meter per polling cycle, and a reading is a
// round of four queries, so a round takes about five cycles. The cycle runs every 100 ms, or
// ten times per interval when the interval is shorter than a second. A reading holds the
// meter's answers to the round asked at the previous sample; for intervals longer than the
// library's patience with an unanswered query (kMostCyclesBetweenRounds cycles), a round is
// asked kLeadCycles before each sample instead, and the answers to the round asked at the
// sample itself are dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "serve/Journal.h"
#include "serve/MeterCard.h"
#include "serve/ServeOptions.h"
#include "serve/StationBoard.h"
#include "session/ReadingRound.h"

namespace tavrin::serve {

class MeterSide {
public:
    MeterSide(const ServeOptions& options, StationBoard& board);

    // Opens the journals found in the data folder, so that their backlog is published even
    // while their meter is away. Throws std::runtime_error when the folder cannot be used.
    void OpenJournals();
    // Runs until `stopRequested` says so; then syncs every journal and marks every meter
    // offline on the board. `ready` is called once the first polling cycle has run.
    void Run(bool (*stopRequested)(), void (*ready)());

    // The polling cycle's period for a sample interval [s].
    static std::chrono::microseconds CyclePeriod(double interval);

private:
    struct Served {
        Served(uint16_t slot, MeterCard card) : slot(slot), card(std::move(card)), round(slot) {}
        uint16_t slot = 0;
        MeterCard card;
        cli::ReadingRound round;
        uint64_t lastAsked = 0;      // the cycle of the last Take(): its round is out now
        bool answered = false;       // a reading came in since the meter was taken in
        int identityTries = 0;       // software version reads so far
        int headSerialTries = 0;     // synchronous attempts left for the head serial number
        std::string journalProblem;  // the last write failure said in the log
        // A wavelength from the network, waiting to be read back from the meter.
        struct PendingWavelength {
            uint16_t nanometres = 0;
            std::string segment;     // as the command named the meter
            uint64_t askedFrom = 0;  // rounds asked from this cycle on come after the setting
            std::chrono::steady_clock::time_point deadline;
        };
        std::optional<PendingWavelength> pendingWavelength;
    };

    void FollowTable();
    void TakeIn(uint16_t slot);
    void Drop(std::map<uint16_t, Served>::iterator meter);
    void Sample(bool keep);
    void Journal(Served& meter, const cli::MeterValues& values, uint64_t askedAt);
    void LearnIdentity(Served& meter);
    void HandleCommands();
    void ApplyWavelength(const NetworkCommand& command, Served& meter);
    void ApplyName(const NetworkCommand& command, Served& meter);
    void CheckPendingWavelengths();
    MeterJournal& JournalOf(const std::string& segment);
    void Answer(const NetworkCommand& command, bool ok, const std::string& error);

    const ServeOptions& m_options;
    StationBoard& m_board;
    std::map<uint16_t, Served> m_meters;  // by slot
    std::set<uint16_t> m_refusedSlots;    // meters not served, said once in the log
    std::map<std::string, std::unique_ptr<MeterJournal>> m_journals;  // by segment
    uint64_t m_cycle = 0;                                             // UpdateData() calls so far
};

}  // namespace tavrin::serve
