/*
 * Puts failed driver operations into the trace and leaves their status as it was. The inherited
 * forwarding methods run an operation on the wrapped backend first and then hand its status to
 * Passed, which builds the line and writes it to the sink.
 */
#include "link/driver/TracingDriver.h"

#include <utility>

namespace tavrin {

std::string StatusName(FT_STATUS status)
{
    struct Named {
        FT_STATUS status;
        const char* name;
    };
    static constexpr Named kNames[] = {
        {FT_OK, "FT_OK"},
        {FT_INVALID_HANDLE, "FT_INVALID_HANDLE"},
        {FT_DEVICE_NOT_FOUND, "FT_DEVICE_NOT_FOUND"},
        {FT_DEVICE_NOT_OPENED, "FT_DEVICE_NOT_OPENED"},
        {FT_IO_ERROR, "FT_IO_ERROR"},
        {FT_INSUFFICIENT_RESOURCES, "FT_INSUFFICIENT_RESOURCES"},
        {FT_INVALID_PARAMETER, "FT_INVALID_PARAMETER"},
        {FT_INVALID_BAUD_RATE, "FT_INVALID_BAUD_RATE"},
        {FT_EEPROM_READ_FAILED, "FT_EEPROM_READ_FAILED"},
        {FT_EEPROM_WRITE_FAILED, "FT_EEPROM_WRITE_FAILED"},
        {FT_NOT_SUPPORTED, "FT_NOT_SUPPORTED"},
        {FT_OTHER_ERROR, "FT_OTHER_ERROR"},
    };
    for (const Named& named : kNames) {
        if (named.status == status) {
            return named.name;
        }
    }
    // A status the table lacks keeps its number, so 99 gives "status 99".
    return "status " + std::to_string(status);
}

TracingDriver::TracingDriver(std::unique_ptr<FtDriver> backend, std::string_view name,
                             TraceSink& trace)
    : m_backend(std::move(backend)), m_name(name), m_trace(trace)
{}

FT_STATUS TracingDriver::Passed(const char* operation, FT_STATUS status)
{
    if (status != FT_OK) {
        std::string line = m_name + " " + operation + ": " + StatusName(status);
        // Asked here, before the caller can start another operation on the backend; an empty text
        // leaves the line ending at the status.
        if (const std::string why = m_backend->LastFailureText(); !why.empty()) {
            line += ": " + why;
        }
        m_trace.Line(line);
    }
    return status;
}

}  // namespace tavrin
