// Any driver, with a hook before each listing by index: the moment of a growth pass at which
// tests pull adapters. The documented timing pauses there and the fast timing does not, so the
// hook sits on the listing itself, where both timings reach it alike. Whether the scan must
// pause before a listing is what the driver says, unless the test says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "link/driver/ForwardingDriver.h"

namespace tavrin::testing {

class ListingHookDriver final : public ForwardingDriver {
public:
    explicit ListingHookDriver(FtDriver& driver)
        : needsListingPauses(driver.NeedsListingPauses()), m_driver(driver)
    {}

    // Runs before each listing by index, with the number of the listing by index since the
    // hook was set.
    void BeforeListingIndex(std::function<void(int)> hook)
    {
        m_hook = std::move(hook);
        m_listings = 0;
    }

    FT_STATUS FT_ListDevices(void* arg1, void* arg2, DWORD flags) override
    {
        if ((flags & FT_LIST_BY_INDEX) != 0 && m_hook) {
            m_hook(m_listings++);
        }
        return ForwardingDriver::FT_ListDevices(arg1, arg2, flags);
    }
    bool NeedsListingPauses() const override { return needsListingPauses; }

    bool needsListingPauses;

protected:
    FtDriver& Target() override { return m_driver; }

private:
    FtDriver& m_driver;
    std::function<void(int)> m_hook;
    int m_listings = 0;
};

}  // namespace tavrin::testing
