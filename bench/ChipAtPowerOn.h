// A driver without the chip's event character and latency timer: FT_SetChars and
// FT_SetLatencyTimer answer FT_NOT_SUPPORTED, as from an older driver library, so the
// library's set-up leaves the adapter's chip as it powered up (a 16 ms timer, no event
// character). Every other operation goes to the driver it wraps. The benchmarks measure an
// exchange with the chip so and as the library sets it up, side by side.
#pragma once

#include "link/driver/ForwardingDriver.h"

namespace tavrin::bench {

class ChipAtPowerOn final : public ForwardingDriver {
public:
    explicit ChipAtPowerOn(FtDriver& target) : m_target(target) {}

    FT_STATUS FT_SetChars(FT_HANDLE, uint8_t, uint8_t, uint8_t, uint8_t) override
    {
        return FT_NOT_SUPPORTED;
    }
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE, uint8_t) override { return FT_NOT_SUPPORTED; }
    bool NeedsListingPauses() const override { return m_target.NeedsListingPauses(); }

protected:
    FtDriver& Target() override { return m_target; }

private:
    FtDriver& m_target;
};

}  // namespace tavrin::bench
