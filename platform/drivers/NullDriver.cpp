#include "drivers/DriverFactory.h"
#include "link/driver/DriverBase.h"

namespace tavrin {

namespace {

// Lists no adapter, so it never hands out a handle: every operation on one fails.
class NullDriver final : public DriverBase {
protected:
    FT_STATUS CountAdapters(DWORD& count) override
    {
        count = 0;
        return FT_OK;
    }
    FT_STATUS SerialNumberAt(DWORD, std::string&) override { return FT_DEVICE_NOT_FOUND; }
    FT_STATUS Open(std::string_view, std::unique_ptr<DriverPort>&) override
    {
        return FT_DEVICE_NOT_FOUND;
    }
};

}  // namespace

std::unique_ptr<FtDriver> CreateNullDriver()
{
    return std::make_unique<NullDriver>();
}

}  // namespace tavrin
