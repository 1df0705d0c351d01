// The shapes in which an export meets the meter. Every family of exports is built from these.
//
// Queued get: the caller gets what the previous reply delivered, and the query is queued for
// the polling cycle; a later call returns what this call's query brought back. Queued get
// fresh: the same, and the result says whether a reply was decoded since the last call.
// Synchronous get: the query is written at once and its reply decoded on the caller's
// thread, then the caller gets the record's values. Queued set: the framed command is queued
// for the polling cycle. Synchronous set: the framed command is written at once and the
// result says whether the meter accepted it.
//
// An export names its command by its response code: the line starts with the code's stem
// (link/ResponseCode.h), and the export gives only what follows it.
//
// Every shape takes the caller's 32-bit meter index, of which the low 16 bits select the slot.
// An index outside the table or a slot without a record gives 0 and nothing is written, not
// even a caller's output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "link/CTavrinComm.h"

namespace tavrin::shapes {

// A command as an export sends it: the response code that its reply is decoded by and whose
// stem starts the line, and what the export writes after the stem. A code alone is a command
// that is its stem. A command lives for the call it is handed to.
struct Command {
    Command(ResponseCode code, std::optional<std::string_view> arguments = std::string_view{})
        : code(code), arguments(arguments)
    {}
    ResponseCode code;
    // The values, or the "?" or "=" after a stem that a query and a setting share. None when a
    // value did not fit its form: then nothing is sent and the result is 0.
    std::optional<std::string_view> arguments;
};

// Hands the record's stored values to the caller's outputs.
using CopyOut = std::function<void(CFTDIDevice& record)>;

// Queued get: copies out, then queues the query; the result of queueing (0 when the slot is
// not active or the queue is full).
int32_t QueuedGet(CTavrinComm& comm, uint32_t index, Command query, const CopyOut& copyOut);

template <typename T>
int32_t QueuedGet(CTavrinComm& comm, uint32_t index, T CFTDIDevice::*field, T* out,
                  ResponseCode code)
{
    return QueuedGet(comm, index, code, [&](const CFTDIDevice& record) { *out = record.*field; });
}

// Queued get fresh: copies out, reports the record's fresh flag and clears it, then queues
// the query whose reply sets the flag again. The result is the flag, never the queueing's.
int32_t QueuedGetFresh(CTavrinComm& comm, uint32_t index, Command query,
                       int32_t CFTDIDevice::*fresh, const CopyOut& copyOut);

// Synchronous get: exchanges the query when the slot is active, then copies out in every case,
// so after a failed exchange the outputs hold the earlier reply's values or the record's
// defaults. A query whose argument did not fit is not sent: the result is 0, and the fields
// are still copied out.
int32_t SynchronousGet(CTavrinComm& comm, uint32_t index, Command query, const CopyOut& copyOut);

template <typename T>
int32_t SynchronousGet(CTavrinComm& comm, uint32_t index, T CFTDIDevice::*field, T* out,
                       ResponseCode code)
{
    return SynchronousGet(comm, index, code,
                          [&](const CFTDIDevice& record) { *out = record.*field; });
}

// Queued set: 1 when the framed command was queued for the polling cycle, 0 when the slot is
// not active or the queue is full.
int32_t QueuedSet(CTavrinComm& comm, uint32_t index, Command command);

// Synchronous set: 1 when the meter accepted its reply, else 0. Nothing is sent when the slot
// is not active, a reply is awaited, or the text is not of its nominal length (see
// FrameAtNominalLength). The frame is wiped after the exchange.
int32_t SynchronousSet(CTavrinComm& comm, uint32_t index, Command command, size_t nominalLength);

}  // namespace tavrin::shapes
