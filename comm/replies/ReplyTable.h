// What the reply to each response code does to the meter record.
#pragma once

#include <cstdint>

#include "link/CTavrinComm.h"
#include "link/ResponseCode.h"

namespace tavrin {

inline constexpr uint16_t kHighestResponseCode = response::Highest;

// Decodes the validated reply text in record.LineBuffer by the record's PendingCode. A code
// with no command (None, the unused codes, above Highest) only counts the line as unexpected.
// False when the code's command refuses the reply (it holds "Err"): nothing was decoded.
bool DispatchReply(CTavrinComm& comm, uint16_t index, CFTDIDevice& record);

}  // namespace tavrin
