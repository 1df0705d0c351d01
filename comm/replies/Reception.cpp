// Reply reception: bytes from a meter are assembled into a line, the line's check digits are
// tested, and a valid line is handed to the decoding of the response code that is awaited.
#include <algorithm>
#include <cstring>
#include <string>

#include "link/CTavrinComm.h"
#include "link/Crc8.h"
#include "link/Trace.h"
#include "link/Text.h"
#include "replies/ReplyTable.h"

namespace tavrin {

namespace {
constexpr size_t kReadChunk = 64;

enum class LineState { Incomplete, Complete, Dropped };

struct Appended {
    LineState state = LineState::Incomplete;
    size_t used = 0;  // bytes of the chunk up to and including the carriage return
};

// Appends a chunk to the line being assembled. A carriage return ends the line; the bytes
// after it in the chunk are discarded. A line that outgrows LineBuffer is dropped whole when
// its carriage return comes.
Appended AppendChunk(CFTDIDevice& record, const char* chunk, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const char c = chunk[i];
        if (c == '\r') {
            const bool overflowed = record.LineOverflow != 0;
            record.LineBuffer[record.LineIndex] = '\0';
            record.LineIndex = 0;
            record.LineOverflow = 0;
            return {overflowed ? LineState::Dropped : LineState::Complete, i + 1};
        }
        if (record.LineOverflow != 0) {
            continue;
        }
        if (record.LineIndex >= kLineBufferSize - 1) {
            record.LineOverflow = 1;
            record.LineIndex = 0;
            continue;
        }
        record.LineBuffer[record.LineIndex++] = c;
    }
    return {LineState::Incomplete, count};
}
}  // namespace

CTavrinComm::ReplyRead CTavrinComm::ReadReply(uint16_t index)
{
    if (!OpenGuard(index) || !RecoveryGuard(index)) {
        return ReplyRead::Failed;
    }
    CFTDIDevice& record = *Record(index);
    char chunk[kReadChunk];
    const DWORD wanted = std::min<DWORD>(record.RxBytesWaiting, kReadChunk);
    DWORD got = 0;
    if (Driver.FT_Read(record.Handle, chunk, wanted, &got) != FT_OK) {
        SetLinkStatus(index, link_status::kReadFailed);
        return ReplyRead::Failed;
    }
    if (got == 0 && wanted != 0) {
        return ReplyRead::Nothing;
    }
    const DWORD read = std::min<DWORD>(got, wanted);
    const auto [state, used] = AppendChunk(record, chunk, read);
    if (state == LineState::Incomplete) {
        return ReplyRead::Incomplete;
    }
    // Nothing that arrived behind a finished line survives: the meter answers one command at
    // a time, so such bytes belong to no awaited reply. The receive queue is emptied only when
    // bytes were behind the line, in this read or among those the status query counted: on a
    // USB adapter emptying it is a request to the chip, which would cost every exchange a
    // round trip over the bus.
    if (used < read || record.RxBytesWaiting > read) {
        Driver.FT_Purge(record.Handle, FT_PURGE_RX);
    }
    const uint16_t code = record.PendingCode;
    if (state == LineState::Dropped) {
        if (Trace != nullptr) {
            trace::LineRefused(*Trace, index, record, {}, code, "longer than 63 characters");
        }
        return ReplyRead::Refused;
    }
    // The check strips the digits off the line; the trace shows it as it came.
    std::string received;
    if (Trace != nullptr) {
        received = std::string(FieldText(record.LineBuffer)) + '\r';
    }
    if (ValidateReply(index) == 0) {
        if (Trace != nullptr) {
            trace::LineRefused(*Trace, index, record, received, code, "wrong check digits");
        }
        return ReplyRead::Refused;
    }
    const bool accepted = DispatchReply(*this, index, record);
    if (Trace != nullptr) {
        if (accepted) {
            trace::LineReceived(*Trace, index, record, received, code);
        } else {
            trace::LineRefused(*Trace, index, record, received, code, "the meter answered Err");
        }
    }
    record.PendingCode = response::None;
    return ReplyRead::Dispatched;
}

int CTavrinComm::ValidateReply(uint16_t index)
{
    CFTDIDevice* record = Record(index);
    if (record == nullptr) {
        return 0;
    }
    char* line = record->LineBuffer;
    const size_t length = ::strnlen(line, sizeof record->LineBuffer);
    if (length < 3) {
        return 0;
    }
    // Line: reply text, two check digits, one further character. Only "0" to "9" and "A" to
    // "F" are check digits: a line with any other character there fails, whatever value that
    // character's code would give.
    const std::optional<uint8_t> check = FromCheckDigits(line[length - 3], line[length - 2]);
    line[length - 3] = '\0';
    const uint8_t crc = Crc8(std::string_view(line, length - 3));
    return check && crc == *check ? 1 : 0;
}

}  // namespace tavrin
