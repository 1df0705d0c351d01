// Any backend of the adapter driver, with a trace line for every operation of it that fails:
// the backend's name, the operation, its status and, when the backend learnt it, what the
// system said ("tty FT_SetBaudRate: FT_DEVICE_NOT_OPENED: /dev/ttyUSB0: open: Permission
// denied"). The status alone cannot tell a missing permission from a missing device, nor which
// backend spoke. Operations that succeed trace nothing: the library polls every adapter
// several times a second, and the trace keeps to events.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "link/TraceSink.h"
#include "link/driver/ForwardingDriver.h"

namespace tavrin {

class TracingDriver final : public ForwardingDriver {
public:
    TracingDriver(std::unique_ptr<FtDriver> backend, std::string_view name, TraceSink& trace);

    bool NeedsListingPauses() const override { return m_backend->NeedsListingPauses(); }

protected:
    FtDriver& Target() override { return *m_backend; }
    FT_STATUS Passed(const char* operation, FT_STATUS status) override;

private:
    std::unique_ptr<FtDriver> m_backend;
    std::string m_name;  // the backend's name, as TAVRIN_DRIVER takes it
    TraceSink& m_trace;
};

// The name of a status value as the driver interface spells it ("FT_IO_ERROR"), or
// "status N" for a value it does not name.
std::string StatusName(FT_STATUS status);

}  // namespace tavrin
