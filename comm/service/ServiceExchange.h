// The four shapes in which a service command meets the meter.
//
// Synchronous set and query write their frame at once and wait for the reply on the caller's
// thread; the polled query and the queued set leave the frame to the polling cycle, and the
// caller collects the decoded value on a later call. Every service export is one of these.
//
// Every shape takes the caller's 32-bit meter index, of which the low 16 bits select the slot.
// An index outside the table or a slot without a record gives 0 and nothing is written, not
// even a caller's output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "link/CTavrinComm.h"
#include "link/Framing.h"

namespace tavrin::service {

// Overwrites a buffer in a way the optimiser may not drop, for frames that held a password.
void WipeBytes(void* bytes, size_t length);

// Wipes a buffer when the scope ends, however it ends (an exception from the driver too).
class WipeOnExit {
public:
    WipeOnExit(void* bytes, size_t length) : m_bytes(bytes), m_length(length) {}
    ~WipeOnExit() { WipeBytes(m_bytes, m_length); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    void* m_bytes;
    size_t m_length;
};

// Frame of a set command whose check digits stand at the command's nominal text length. The
// meter finds them there, so a text of any other length (a value wider than its form) would
// be a frame the meter cannot accept: it gives false and leaves the frame empty.
bool FrameAtNominalLength(std::string_view text, size_t nominalLength, Frame& frame);

// Synchronous set: 1 when the meter accepted its reply, else 0. Nothing is sent when the slot
// is not active, a reply is awaited, or the text is not of its nominal length. The frame
// buffer is wiped after the exchange.
int32_t SendSet(CTavrinComm& comm, uint32_t index, std::string_view text, size_t nominalLength,
                uint16_t code);

// Hands the record's stored values to the caller's outputs.
using CopyOut = std::function<void(CFTDIDevice& record)>;

// Synchronous query: exchanges the query when the slot is active, then copies the record's
// fields out in every case, so after a failed exchange the outputs hold the earlier reply's
// values or the record's defaults. No text (an argument did not fit its form): nothing is
// sent, the result is 0, and the fields are still copied out.
int32_t AskNow(CTavrinComm& comm, uint32_t index, const std::optional<std::string>& text,
               uint16_t code, const CopyOut& copyOut);

// Polled query: copies what the previous reply delivered, then queues the query for the
// polling cycle; the result of queueing (0 when the slot is not active or the queue is full).
int32_t AskLater(CTavrinComm& comm, uint32_t index, std::string_view text, uint16_t code,
                 const CopyOut& copyOut);

// Queued set: 1 when the framed command was queued for the polling cycle, 0 when the slot is
// not active or the queue is full.
int32_t QueueSet(CTavrinComm& comm, uint32_t index, std::string_view text, uint16_t code);

}  // namespace tavrin::service
