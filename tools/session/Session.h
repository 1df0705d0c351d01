// Driving the library from a command-line program that lives for one command.
//
// The library has no thread: nothing reaches a meter unless the host calls UpdateData(). A
// queued export hands out the value decoded from the meter's previous reply and queues a fresh
// query; a synchronous export writes at once and waits for its reply, but only when no queued
// reply is outstanding. The helpers here turn that into "ask, then read the answer".
#pragma once

#include <chrono>
#include <cstdint>

#include "session/ReadingRound.h"

namespace tavrin::cli {

// How long the host waits for the meter before it calls the meter silent.
inline constexpr std::chrono::milliseconds kAnswerWait{3000};
// How long the first scan may take in all: it sleeps 2 x 250 ms per adapter listed.
inline constexpr std::chrono::milliseconds kScanWait{8000};

// Lets the library hand over a synchronous reply as soon as its line is complete and take in
// adapters without the listing pauses (TAVRIN_TIMING=fast), unless the user chose a timing.
// The library reads the setting at its first call, so this must come before any.
void PreferFastTiming();

// Runs polling cycles until the table of meters holds still (same number of active and of
// connected meters for several cycles), bounded by kScanWait. Throws CommandError first when
// TAVRIN_DRIVER names no backend.
void FindMeters();

// One polling cycle, then a pause long enough for a short reply to come in at 19200 baud.
void Poll();

// The polling cycles (UpdateData() calls) this program has run so far.
uint64_t PollingCycles();

// How often the number of connected meters changed from one polling cycle to the next. A
// meter whose record was pulled and taken in anew changed it twice.
uint64_t TableChanges();

// Waits until the meter has answered (or given up on) every command queued for it so far.
// Proof: a synchronous query goes through, which the library starts only when no queued reply
// is awaited. False when the meter stays silent for `wait`.
bool Settle(uint16_t slot, std::chrono::milliseconds wait = kAnswerWait);

// Runs `ask` (queued exports, ReadingRound.h) until what it copies out holds the meter's answers
// to queries sent now, as the round rule vouches for them. With `cyclesFirst`, polls that many
// cycles first, so that the library's own status query is among what the round vouches for.
// False when the meter gives no such answer within `wait`.
bool AskFresh(uint16_t slot, const AnsweredRound::Ask& ask, int cyclesFirst = 0,
              std::chrono::milliseconds wait = kAnswerWait);

// Runs a synchronous export until it reports success, polling in between so that an
// outstanding queued reply can come in first. False when it never succeeds within `wait`.
template <typename Call>
bool Exchange(Call call, std::chrono::milliseconds wait = kAnswerWait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        if (call()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        Poll();
    }
}

}  // namespace tavrin::cli
