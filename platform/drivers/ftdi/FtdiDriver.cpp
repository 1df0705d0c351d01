/*
 * Finds adapters on the USB bus by index or by serial number and hands out at most one port per
 * device. Each lookup works on a fresh listing, so an index counts only for the listing of that
 * call. A port enters its device in m_openDevices when built and removes it when destroyed, so the
 * ports must go before that set.
 */
#include "drivers/ftdi/FtdiDriver.h"

#include <vector>

#include "drivers/ftdi/FtdiBackend.h"
#include "drivers/ftdi/FtdiPort.h"

namespace tavrin {

std::unique_ptr<FtDriver> CreateFtdiDriver()
{
    return std::make_unique<ftdi::FtdiDriver>();
}

namespace ftdi {

FtdiDriver::~FtdiDriver()
{
    DropAllHandles();  // every port closes before libusb's context ends with m_adapters
}

FT_STATUS FtdiDriver::CountAdapters(DWORD& count)
{
    count = static_cast<DWORD>(m_adapters.Count());
    return FT_OK;
}

FT_STATUS FtdiDriver::SerialNumberAt(DWORD index, std::string& serialNumber)
{
    const std::vector<ListedAdapter> adapters = m_adapters.List();
    if (index >= adapters.size()) {
        return FT_DEVICE_NOT_FOUND;
    }
    const auto read = m_adapters.SerialNumber(adapters[index]);
    if (!read) {
        return FT_DEVICE_NOT_OPENED;
    }
    serialNumber = *read;
    return FT_OK;
}

FT_STATUS FtdiDriver::Open(std::string_view serialNumber, std::unique_ptr<DriverPort>& port)
{
    for (const ListedAdapter& adapter : m_adapters.List()) {
        // An adapter whose serial number cannot be read equals no string, so the search passes
        // over it.
        if (m_adapters.SerialNumber(adapter) != serialNumber) {
            continue;
        }
        if (m_openDevices.contains(adapter.device.get())) {
            return FT_DEVICE_NOT_OPENED;
        }
        return FtdiPort::Open(m_adapters, m_openDevices, adapter.device.get(), port);
    }
    return FT_DEVICE_NOT_FOUND;
}

}  // namespace ftdi
}  // namespace tavrin
