#include "settings/NumberMode.h"

#include <string>

#include "link/ExportShapes.h"

namespace tavrin::numbermode {

int32_t SetHexMode(CTavrinComm& comm, uint16_t index)
{
    CFTDIDevice* record = comm.Record(index);
    if (record == nullptr) {
        return 0;
    }
    // The flag restarts with the request, so a later check covers only replies after it.
    record->NonHexReply = 0;
    if (!comm.IsActive(index)) {
        return 0;
    }
    // The meter takes this one command without check digits.
    return comm.EnqueueText(index, std::string(CommandStem(response::HexMode)) + '\r',
                            response::HexMode);
}

int32_t SetDecMode(CTavrinComm& comm, uint16_t index)
{
    return shapes::QueuedSet(comm, index, response::DecMode);
}

int32_t CheckHexStatus(const CTavrinComm& comm, uint16_t index)
{
    const CFTDIDevice* record = comm.Record(index);
    return record == nullptr ? 0 : record->NonHexReply;
}

}  // namespace tavrin::numbermode
