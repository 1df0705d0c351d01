// The events of the library's trace, each formatted as one line for the trace sink.
//
// Every line about a meter starts with its slot and adapter serial number:
//   slot 0 SIM00001: wrote "Pwr?8E\r"
//   slot 0 SIM00001: received "Pwr=x3F59999A1C \r" for code 2
//   slot 0 SIM00001: refused "Pwr=x3F59999A1D \r" for code 2: wrong check digits
//   slot 0 SIM00001: link status set 0x0800 (read failed), now 0x0800
//   slot 0 SIM00001: adapter taken in
// Text from and to the meter is shown as printable ASCII, everything else escaped; the
// password of the service access command is masked, in both directions. Callers check that
// a sink is installed before they call, so a library without a trace formats nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/CFTDIDevice.h"
#include "link/TraceSink.h"

namespace tavrin::trace {

// Bytes as the trace shows them: printable ASCII as it is (a quote or backslash escaped), CR
// and LF as \r and \n, other bytes as \xNN; after "Psw=" every byte but a final CR is "*".
std::string Shown(std::string_view bytes);

void FrameWritten(TraceSink& sink, uint16_t slot, const CFTDIDevice& record,
                  std::string_view frame);
// A valid line handed to the decoding of `code`; response::None: no command awaited it.
void LineReceived(TraceSink& sink, uint16_t slot, const CFTDIDevice& record, std::string_view line,
                  uint16_t code);
// A line that was not decoded, or whose reply the command refuses, and why.
void LineRefused(TraceSink& sink, uint16_t slot, const CFTDIDevice& record, std::string_view line,
                 uint16_t code, std::string_view why);
// No reply came for the command of `code`: `what` says how the wait ended.
void ReplyMissing(TraceSink& sink, uint16_t slot, const CFTDIDevice& record, uint16_t code,
                  std::string_view what);
// LinkStatus went from `before` to `after`; a line for the bits set, one for those cleared.
void LinkStatusChanged(TraceSink& sink, uint16_t slot, const CFTDIDevice& record, uint16_t before,
                       uint16_t after);
void AdapterTakenIn(TraceSink& sink, uint16_t slot, const CFTDIDevice& record);
void AdapterPruned(TraceSink& sink, uint16_t slot, const CFTDIDevice& record);

}  // namespace tavrin::trace
