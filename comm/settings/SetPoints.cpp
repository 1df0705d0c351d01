#include "settings/SetPoints.h"

#include <cstdio>

#include "link/ExportShapes.h"

namespace tavrin::setpoints {

int32_t GetFiveFreqSetPoints(CTavrinComm& comm, uint16_t index, uint16_t* outputs[5])
{
    // Every read also asks for the meter's own values.
    return shapes::QueuedGetFresh(comm, index, "Fav?", response::FiveFreqSetPoints,
                                  &CFTDIDevice::FiveFreqSetPointsNew,
                                  [&](const CFTDIDevice& record) {
                                      for (uint16_t slot = 0; slot < kSetPointSlots; ++slot) {
                                          *outputs[slot] = record.FiveFreqSetPoints[slot];
                                      }
                                  });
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
    return shapes::QueuedSet(comm, index, {text, static_cast<size_t>(length)},
                             response::SetFiveFreqSetPoint);
}

}  // namespace tavrin::setpoints
