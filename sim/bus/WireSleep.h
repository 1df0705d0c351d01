// The simulated line's clock: sleeps until a byte is due, which on a paced line is often less
// than a millisecond away. A sleep that rounds such a gap down to nothing would make a read
// that waits for bytes spin instead (the mingw thread library's does); these never return
// before the time and never spin.
#pragma once

#include "ReceiveWire.h"

namespace tavrin::sim {

void SleepUntil(WireClock::time_point wake);

}  // namespace tavrin::sim
