// What a test has asked the simulated driver's operations to do wrong: fail with a status,
// pull their adapter from the bus right after a call, or throw. It also counts the calls of
// each operation. The bus consults it on every driver call, under the bus's lock; it holds no
// lock of its own.
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/FtDriver.h"
#include "sim/SimExport.h"

namespace tavrin::sim {

// The driver operations, for counting calls and failing them.
enum class DriverOp {
    ListDevices,
    OpenEx,
    Close,
    EE_Read,
    EE_Program,
    SetBaudRate,
    SetDataCharacteristics,
    SetFlowControl,
    Purge,
    SetTimeouts,
    GetStatus,
    Read,
    Write,
    SetBreakOn,
    SetBreakOff,
    CyclePort,
};
inline constexpr std::size_t kDriverOpCount = 16;

// A count of replies (or driver calls) that never runs out.
inline constexpr unsigned kEveryTime = UINT_MAX;

class TAVRIN_SIM_API DriverFaults {
public:
    // What the faults say about one call.
    struct Verdict {
        std::optional<FT_STATUS> failure;  // the call fails with this status
        bool pullAfter = false;            // the call succeeds, then its adapter is pulled
    };

    // After `afterCalls` further calls of op, the next `times` calls fail with status
    // (kEveryTime: until cleared). With a serial number only calls on that adapter count.
    void Fail(DriverOp op, FT_STATUS status, unsigned afterCalls, unsigned times,
              std::string serial);
    // The adapter is pulled right after the (afterCalls + 1)-th further call of op on it.
    void PullOn(std::string serial, DriverOp op, unsigned afterCalls);
    // Every operation throws until cleared.
    void Throw() { m_throws = true; }
    // Forgets the failures, pulls and throws asked for; the counts stay.
    void Clear();
    // Forgets everything, the counts too.
    void Reset();

    // Counts a call of op on the adapter with this serial number (empty: none) and says what
    // happens to it.
    Verdict Consult(DriverOp op, std::string_view serial);
    // Asked before each operation: true when it is to throw, which is counted.
    bool MustThrow();

    unsigned CallCount(DriverOp op) const { return m_calls[static_cast<std::size_t>(op)]; }
    unsigned ThrowCount() const { return m_throwCount; }

private:
    struct Fault {
        DriverOp op;
        std::string serial;  // empty: any adapter
        unsigned skip;       // matching calls still to let through
        unsigned times;      // matching calls still to fail
        FT_STATUS status;
        bool pull;  // pull the adapter instead of failing
    };

    std::vector<Fault> m_faults;
    std::array<unsigned, kDriverOpCount> m_calls{};
    bool m_throws = false;
    unsigned m_throwCount = 0;
};

}  // namespace tavrin::sim
