// The loaded library: its one application object, built when the library loads, and the one
// way into it that every export takes.
#pragma once

#include <cstdint>
#include <mutex>

#include "api/TurnLock.h"
#include "link/CTavrinComm.h"
#include "link/CTavrinCommApp.h"

namespace tavrin::api {

CTavrinCommApp& App();
inline CTavrinComm& Comm()
{
    return App().Comm;
}

// The library-wide lock, built on first use.
inline TurnLock& EntryLock()
{
    static TurnLock lock;
    return lock;
}

// Runs an export's body; every export goes through here.
// - Calls from several threads take turns, in the order they came: the lock is held for the
//   whole call, so a synchronous exchange keeps the other callers waiting until its reply is
//   in. No export calls another, so one thread never waits for itself.
// - No exception crosses the C boundary, where it would end the host process: the export
//   gives its failure result instead. Outputs are written only once the work that could
//   throw is done, so a failed call leaves them as they were.
template <typename Body>
int32_t Enter(Body body, int32_t failure = 0) noexcept
{
    try {
        const std::lock_guard lock(EntryLock());
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace tavrin::api
