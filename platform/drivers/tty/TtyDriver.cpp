#include "drivers/tty/TtyDriver.h"

#include <utility>

#include "drivers/tty/TtyBackend.h"
#include "drivers/tty/TtyLink.h"

namespace tavrin {

namespace {

// The serial number as a listing hands it out, so that it opens the same adapter again.
std::string ListedSerialNumber(const TtyAdapter& adapter)
{
    return adapter.serialNumber.substr(0, kSerialNumberArgumentSize - 1);
}

}  // namespace

std::unique_ptr<FtDriver> CreateTtyDriver()
{
    return std::make_unique<TtyDriver>(TtyRootsFromEnvironment());
}

TtyDriver::TtyDriver(TtyRoots roots, ListingSeams listingSeams)
    : m_roots(std::move(roots)), m_listing(m_roots, std::move(listingSeams))
{}

TtyDriver::~TtyDriver()
{
    DropAllHandles();  // the links refer to the roots and the listing
}

FT_STATUS TtyDriver::CountAdapters(DWORD& count)
{
    count = static_cast<DWORD>(m_listing.Current().size());
    return FT_OK;
}

FT_STATUS TtyDriver::SerialNumberAt(DWORD index, std::string& serialNumber)
{
    const auto& adapters = m_listing.Current();
    if (index >= adapters.size())
        return FT_DEVICE_NOT_FOUND;
    serialNumber = ListedSerialNumber(adapters[index]);
    return FT_OK;
}

FT_STATUS TtyDriver::Open(std::string_view serialNumber, std::unique_ptr<DriverPort>& port)
{
    for (const TtyAdapter& adapter : m_listing.Current()) {
        if (ListedSerialNumber(adapter) == serialNumber) {
            port = std::make_unique<TtyLink>(adapter, m_roots, m_listing);
            return FT_OK;
        }
    }
    return FT_DEVICE_NOT_FOUND;
}

}  // namespace tavrin
