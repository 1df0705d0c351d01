#include "settings/SetPoints.h"

#include <cstdio>

#include "link/ExportShapes.h"

namespace tavrin::setpoints {

int32_t GetFiveFreqSetPoints(CTavrinComm& comm, uint16_t index, uint16_t* outputs[5])
{
    // Every read also asks for the meter's own values.
    return shapes::QueuedGetFresh(comm, index, response::FiveFreqSetPoints,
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
    char option[16];
    const int length =
        std::snprintf(option, sizeof option, "x%02d%04X", slot + 1, static_cast<unsigned>(value));
    // The library's copy changes even when nothing can be sent, so the panel keeps showing
    // what the user entered.
    record->FiveFreqSetPoints[slot] = value;
    return shapes::QueuedSet(
        comm, index,
        {response::SetFiveFreqSetPoint, std::string_view{option, static_cast<size_t>(length)}});
}

}  // namespace tavrin::setpoints
