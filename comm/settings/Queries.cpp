/*
 * Pairs a field of the meter's record with the response code of the query that refreshes it, and
 * leaves the copying and queuing to QueuedGet. Plain values go through by naming the field, while
 * dates and texts pass through two helpers that reorder groups or check the buffer size. A new
 * answer reaches the caller only on a later call, after reply decoding has stored it in the
 * record.
 */
#include "settings/Queries.h"

#include <string_view>

#include "link/ExportShapes.h"
#include "link/Text.h"

namespace tavrin::queries {

namespace {

// Where each number of the meter's text stands in a date field of the record.
struct DateLayout {
    // Each member is an index from 0 to 2 into the stored field, not a date number itself.
    int first;
    int second;
    int third;
};
// The meter's calendar dates are kept as third, first, second group.
constexpr DateLayout kDateOrder{1, 2, 0};
// The clock is kept in the order of the text.
constexpr DateLayout kTextOrder{0, 1, 2};

using shapes::QueuedGet;

// Date text 05/12/24 is stored as {24, 5, 12}; kDateOrder {1, 2, 0} picks it back out as 5, 12,
// 24. All three pointers in numbers must be valid, since each is written through.
int32_t DateQuery(CTavrinComm& comm, uint16_t index, uint8_t (CFTDIDevice::*field)[3],
                  DateLayout layout, uint8_t* numbers[3], ResponseCode code)
{
    return QueuedGet(comm, index, code, [&](const CFTDIDevice& record) {
        const uint8_t(&stored)[3] = record.*field;
        *numbers[0] = stored[layout.first];
        *numbers[1] = stored[layout.second];
        *numbers[2] = stored[layout.third];
    });
}

int32_t TextQuery(CTavrinComm& comm, uint16_t index, char (CFTDIDevice::*field)[64], char* buffer,
                  uint8_t size, ResponseCode code)
{
    // Starts false so that the result is also 0 when the copy step never runs.
    bool fits = false;
    const int32_t queued = QueuedGet(comm, index, code, [&](const CFTDIDevice& record) {
        // A text of 20 characters needs a size of at least 21.
        const std::string_view text = FieldText(record.*field);
        // The size counts the terminator; text that would be cut is not handed out at all.
        fits = text.size() < size;
        if (fits) {
            CopyText(buffer, size, text);
        } else if (size > 0) {
            buffer[0] = '\0';
        }
    });
    // By now the query may already be queued, so a 0 for a short buffer does not mean that nothing
    // was sent.
    return fits ? queued : 0;
}

}  // namespace

int32_t RequestCalDueDate(CTavrinComm& comm, uint16_t index, uint8_t* numbers[3])
{
    return DateQuery(comm, index, &CFTDIDevice::CalDueDate, kDateOrder, numbers,
                     response::CalDueDate);
}

int32_t RequestTimeDate(CTavrinComm& comm, uint16_t index, uint8_t* numbers[3])
{
    return DateQuery(comm, index, &CFTDIDevice::TimeDate, kDateOrder, numbers, response::TimeDate);
}

int32_t RequestRTC(CTavrinComm& comm, uint16_t index, uint8_t* numbers[3])
{
    return DateQuery(comm, index, &CFTDIDevice::RTC, kTextOrder, numbers, response::Rtc);
}

int32_t RequestMode(CTavrinComm& comm, uint16_t index, uint16_t* mode)
{
    return QueuedGet(comm, index, &CFTDIDevice::Mode, mode, response::Mode);
}

int32_t RequestIdentity(CTavrinComm& comm, uint16_t index, char* buffer, uint8_t size)
{
    return TextQuery(comm, index, &CFTDIDevice::Identity, buffer, size, response::Identity);
}

int32_t RequestLGC(CTavrinComm& comm, uint16_t index, char* buffer, uint8_t size)
{
    return TextQuery(comm, index, &CFTDIDevice::LGCText, buffer, size, response::Lgc);
}

int32_t RequestKeysPressed(CTavrinComm& comm, uint16_t index, uint8_t* keys)
{
    return QueuedGet(comm, index, &CFTDIDevice::KeysPressed, keys, response::KeysPressed);
}

int32_t RequestLGA(CTavrinComm& comm, uint16_t index, float* lga)
{
    return QueuedGet(comm, index, &CFTDIDevice::LGA, lga, response::Lga);
}

int32_t Read1WireBus(CTavrinComm& comm, uint16_t index, uint8_t* bytes[4])
{
    // Each byte goes to its own destination, so all four pointers must be valid.
    return QueuedGet(comm, index, response::OneWireBus, [&](const CFTDIDevice& record) {
        for (int i = 0; i < 4; ++i) {
            *bytes[i] = record.OneWireBus[i];
        }
    });
}

int32_t RequestCLD(CTavrinComm& comm, uint16_t index, uint8_t* cld)
{
    return QueuedGet(comm, index, &CFTDIDevice::CLD, cld, response::Cld);
}

}  // namespace tavrin::queries
