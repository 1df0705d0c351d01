// One meter's live readings, taken through the library's queued exports only, with the rule
// that tells a value the meter sent from one it never sent.
//
// A queued export hands out whatever its record field holds and queues a fresh query. The
// field may hold the meter's answer to an earlier query, an older answer (the meter stayed
// silent and the library gave the query up after kGiveUpCycles polling cycles), or the
// record's default (the meter was pulled and plugged in again, and its new record has heard
// nothing yet). Nothing in the value tells these apart.
//
// So a round asks for power, irradiance and temperature and then for the working wavelength,
// whose export also says whether a wavelength reply was decoded since its previous call. The
// meter's queued commands go out one at a time, in order, so when that reply came in, the
// three queried before it were answered or given up; and none can have been given up when the
// round is taken fewer than kGiveUpCycles cycles after it was asked. That holds only while
// every earlier wavelength query had been answered when this round was asked: after a round
// that came back unanswered, a query may still be on its way, so readings resume only after
// kRoundsDroppedAfterMiss answered rounds have been dropped.
//
// What a host may rely on: every reading handed out holds the meter's answers to the round
// asked at the previous Take(). A meter that is pulled, silent, or behind gives no reading.
//
// AnsweredRound is that rule for any set of queued queries (the identity, the due dates, ...);
// ReadingRound is it for the three measurements. A host that samples at set times asks a round
// ahead of each sample and keeps rounds going in between (RoundDueBeforeSample).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace tavrin::cli {

// Polling cycles after which the library gives up a query the meter has not answered.
inline constexpr uint64_t kGiveUpCycles = 100;
// Rounds taken further apart than this are not trusted: the library may have given a query up.
inline constexpr uint64_t kMostCyclesBetweenRounds = kGiveUpCycles - 10;
// Answered rounds dropped after a round came back unanswered (or could not be asked).
inline constexpr int kRoundsDroppedAfterMiss = 2;

// A sampling host asks the round a sample hands out this long before the sample [s]: time
// for a round of four queries and replies at 19200 baud, with polling cycles 10 ms apart.
inline constexpr double kAskAheadSeconds = 0.25;
// ... and, while it waits for a sample, keeps asking rounds at most this many cycles apart,
// well inside kMostCyclesBetweenRounds, so that the round ahead of the sample can be trusted.
inline constexpr uint64_t kMostCyclesBetweenKeptRounds = 50;
// The fewest polling cycles in which a round can be answered: each query and its reply take
// two cycles 10 ms apart at 19200 baud, and the library's own status query may come between.
// A round taken sooner would come back unanswered from a meter that is there: a sampling host
// waits that long, and skips a sample it cannot wait for (at intervals shorter than a round).
inline constexpr uint64_t kFewestCyclesForRound = 15;

// One reading, in the meter's units.
struct MeterValues {
    float power = 0.0f;        // output power [W]
    float irradiance = 0.0f;   // irradiance [W/cm^2]
    float temperature = 0.0f;  // head temperature [deg C]
    uint16_t wavelength = 0;   // working wavelength [nm]
};

// The wavelength export: hands out the working wavelength and whether a wavelength reply was
// decoded since its previous call, and queues a fresh query.
using WavelengthExport = int32_t (*)(uint32_t index, uint16_t* wavelength);
WavelengthExport LibraryWavelengthExport();

// The rule for any round of queued queries, vouched for by the wavelength query asked last.
class AnsweredRound {
public:
    // Runs the round's queued exports, each copying out what the record holds and queueing a
    // fresh query; false when one was not queued (meter not active, queue full).
    using Ask = std::function<bool()>;

    explicit AnsweredRound(uint16_t slot, WavelengthExport wavelength = LibraryWavelengthExport());

    // Runs `ask` and then the wavelength export (which writes `wavelength`, when given). True
    // when what they copied out holds the meter's answers to the round asked at the previous
    // call. `cycle` is the host's count of UpdateData() calls so far.
    bool Take(uint64_t cycle, const Ask& ask, uint16_t* wavelength = nullptr);

    // The meter's slot was seen empty, or the host has just proved that nothing is awaited
    // from the meter (a synchronous export went through): nothing older is on its way, and the
    // next round is trusted as soon as it is answered.
    void Restart();

    uint16_t Slot() const { return m_slot; }

private:
    uint16_t m_slot;
    WavelengthExport m_wavelength;
    bool m_asked = false;       // a round was asked at the previous call
    uint64_t m_askedCycle = 0;  // the host's cycle count at that call
    int m_roundsToDrop = 0;     // answered rounds still to drop before readings are handed out
};

// The exports a round calls; the library's own unless replaced in tests.
struct RoundExports {
    int32_t (*power)(uint32_t index, float* power);
    int32_t (*irradiance)(uint32_t index, float* irradiance);
    int32_t (*temperature)(uint32_t index, float* temperature);
    int32_t (*wavelength)(uint32_t index, uint16_t* wavelength);
};
RoundExports LibraryRoundExports();

class ReadingRound {
public:
    explicit ReadingRound(uint16_t slot, RoundExports exports = LibraryRoundExports());

    // Hands out the answers to the round asked at the previous call when they are a reading,
    // and asks the next round. `cycle` is the host's count of UpdateData() calls so far.
    // A host whose samples lie more than kMostCyclesBetweenRounds cycles apart asks a round
    // ahead of each sample (a call whose result it drops), fewer cycles before it.
    std::optional<MeterValues> Take(uint64_t cycle);

    // The meter's slot was seen empty: its next record starts with nothing queued, and its
    // first round is trusted as soon as it is answered.
    void Restart() { m_round.Restart(); }

    uint16_t Slot() const { return m_round.Slot(); }

private:
    RoundExports m_exports;
    AnsweredRound m_round;
};

// For a host that samples at set times: whether to take a round now, dropping what it hands
// out, while it waits for its next sample. True when the last round was asked
// kMostCyclesBetweenKeptRounds cycles ago or more, or when the sample is due within
// kAskAheadSeconds and the last round was asked longer than that before the sample.
bool RoundDueBeforeSample(uint64_t cyclesSinceRound, double secondsSinceRound,
                          double secondsToSample);

}  // namespace tavrin::cli
