#include "settings/SetPoints.h"

#include <cstdio>

#include "link/Framing.h"

namespace tavrin::setpoints {

int32_t GetFiveFreqSetPoints(CTavrinComm& comm, uint16_t index, uint16_t* outputs[5])
{
    CFTDIDevice* record = comm.Record(index);
    if (record == nullptr) {
        return 0;
    }
    const int32_t fresh = record->FiveFreqSetPointsNew;
    for (uint16_t slot = 0; slot < kSetPointSlots; ++slot) {
        *outputs[slot] = record->FiveFreqSetPoints[slot];
    }
    record->FiveFreqSetPointsNew = 0;
    // Every read also asks for the meter's own values; a full queue simply drops the request.
    comm.QueueCommand(index, "Fav?", response::FiveFreqSetPoints);
    return fresh;
}

int32_t SetFiveFreqSetPoints(CTavrinComm& comm, uint16_t index, uint16_t slot, uint16_t value)
{
    CFTDIDevice* record = comm.Record(index);
    if (record == nullptr || slot >= kSetPointSlots) {
        return 0;
    }
    // On the wire the option is numbered from 1 and the wavelength is four hex digits.
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(value));
    char text[30];
    const int length = std::snprintf(text, sizeof text, "Fav=x%02d%s", slot + 1, digits);
    // The library's copy changes even when nothing can be sent, so the panel keeps showing
    // what the user entered.
    record->FiveFreqSetPoints[slot] = value;
    if (!comm.IsActive(index)) {
        return 0;
    }
    const Frame frame = MakeFrame({text, static_cast<size_t>(length)});
    return comm.EnqueueFrame(index, frame.Data(), frame.length, response::SetFiveFreqSetPoint);
}

}  // namespace tavrin::setpoints
