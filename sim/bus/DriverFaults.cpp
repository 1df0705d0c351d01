/*
 * Keeps a list of requested faults that each driver call is checked against, where one call can
 * use up several of them at once.
 */
#include "DriverFaults.h"

#include <utility>

namespace tavrin::sim {

void DriverFaults::Fail(DriverOp op, FT_STATUS status, unsigned afterCalls, unsigned times,
                        std::string serial)
{
    if (times > 0) {
        m_faults.push_back({op, std::move(serial), afterCalls, times, status, false});
    }
}

void DriverFaults::PullOn(std::string serial, DriverOp op, unsigned afterCalls)
{
    m_faults.push_back({op, std::move(serial), afterCalls, 1, FT_OK, true});
}

void DriverFaults::Clear()
{
    m_faults.clear();
    m_throws = false;
}

void DriverFaults::Reset()
{
    Clear();
    m_calls.fill(0);
    m_throwCount = 0;
}

// Walks the whole list without stopping at a match, so each matching fault uses up its own skip or
// count on this call. With afterCalls 2 and times 1, the first two matching calls lower skip to 0
// and the third gets the status.
DriverFaults::Verdict DriverFaults::Consult(DriverOp op, std::string_view serial)
{
    ++m_calls[static_cast<std::size_t>(op)];
    Verdict verdict;
    for (Fault& fault : m_faults) {
        if (fault.op != op || fault.times == 0 ||
            (!fault.serial.empty() && fault.serial != serial)) {
            continue;
        }
        if (fault.skip > 0) {
            --fault.skip;
            continue;
        }
        if (fault.times != kEveryTime) {
            --fault.times;
        }
        // Of several failures due on one call the first one added gives the status; the others are
        // still used up.
        if (fault.pull) {
            verdict.pullAfter = true;
        } else if (!verdict.failure) {
            verdict.failure = fault.status;
        }
    }
    std::erase_if(m_faults, [](const Fault& fault) { return fault.times == 0; });
    return verdict;
}

bool DriverFaults::MustThrow()
{
    if (m_throws) {
        ++m_throwCount;
    }
    return m_throws;
}

}  // namespace tavrin::sim
