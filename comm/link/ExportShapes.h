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

// Hands the record's stored values to the caller's outputs.
using CopyOut = std::function<void(CFTDIDevice& record)>;

// Queued get: copies out, then queues the query; the result of queueing (0 when the slot is
// not active or the queue is full).
int32_t QueuedGet(CTavrinComm& comm, uint32_t index, std::string_view query, uint16_t code,
                  const CopyOut& copyOut);

template <typename T>
int32_t QueuedGet(CTavrinComm& comm, uint32_t index, T CFTDIDevice::*field, T* out,
                  std::string_view query, uint16_t code)
{
    return QueuedGet(comm, index, query, code,
                     [&](const CFTDIDevice& record) { *out = record.*field; });
}

// Queued get fresh: copies out, reports the record's fresh flag and clears it, then queues
// the query whose reply sets the flag again. The result is the flag, never the queueing's.
int32_t QueuedGetFresh(CTavrinComm& comm, uint32_t index, std::string_view query, uint16_t code,
                       int32_t CFTDIDevice::*fresh, const CopyOut& copyOut);

// Synchronous get: exchanges the query when the slot is active, then copies out in every case,
// so after a failed exchange the outputs hold the earlier reply's values or the record's
// defaults. No query (an argument did not fit its form): nothing is sent, the result is 0, and
// the fields are still copied out.
int32_t SynchronousGet(CTavrinComm& comm, uint32_t index, std::optional<std::string_view> query,
                       uint16_t code, const CopyOut& copyOut);

template <typename T>
int32_t SynchronousGet(CTavrinComm& comm, uint32_t index, T CFTDIDevice::*field, T* out,
                       std::string_view query, uint16_t code)
{
    return SynchronousGet(comm, index, std::optional{query}, code,
                          [&](const CFTDIDevice& record) { *out = record.*field; });
}

// Queued set: 1 when the framed command was queued for the polling cycle, 0 when the slot is
// not active or the queue is full.
int32_t QueuedSet(CTavrinComm& comm, uint32_t index, std::string_view text, uint16_t code);

// Synchronous set: 1 when the meter accepted its reply, else 0. Nothing is sent when the slot
// is not active, a reply is awaited, or the text is not of its nominal length (see
// FrameAtNominalLength). The frame is wiped after the exchange.
int32_t SynchronousSet(CTavrinComm& comm, uint32_t index, std::string_view text,
                       size_t nominalLength, uint16_t code);

}  // namespace tavrin::shapes
