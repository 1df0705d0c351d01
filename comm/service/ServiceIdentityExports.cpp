// Identity and due dates that a service tool keeps in the meter. The meter's own serial
// number and calibration due date are read back by the measurement and query exports.
#include "link/ExportShapes.h"
#include "service/NumberForms.h"
#include "service/ServiceExports.h"

namespace tavrin::service {

using shapes::QueuedGet;
using shapes::SynchronousGet;
using shapes::SynchronousSet;

namespace {
// Replies to the head serial number and OPR due date setters echo the value and fill the same
// field as the matching query; the other two only acknowledge.
constexpr size_t kSetHeadSerialLength = 9;  // SHS=xhhhh
constexpr size_t kSetSerialLength = 8;      // S/N=nnnn
constexpr size_t kSetDateLength = 12;       // Cal=nn/nn/nn, SCD=nn/nn/nn

int32_t SetDate(CTavrinComm& comm, uint32_t index, ResponseCode code, int32_t first, int32_t second,
                int32_t third)
{
    return SynchronousSet(comm, index, {code, DateForm(first, second, third)}, kSetDateLength);
}
}  // namespace

int32_t SetHeadSerialNumber(CTavrinComm& comm, uint32_t index, int32_t serialNumber)
{
    return SynchronousSet(comm, index, {response::SetHeadSerialNumber, Hex16Form(serialNumber)},
                          kSetHeadSerialLength);
}

int32_t GetHeadSerialNumber(CTavrinComm& comm, uint32_t index, uint16_t* serialNumber)
{
    return SynchronousGet(comm, index, response::HeadSerialNumber, [&](const CFTDIDevice& record) {
        *serialNumber = record.HeadSerialNumber;
    });
}

int32_t SetSerialNumber(CTavrinComm& comm, uint32_t index, int32_t serialNumber)
{
    return SynchronousSet(comm, index, {response::SetSerialNumber, SerialForm(serialNumber)},
                          kSetSerialLength);
}

int32_t SetCalDueDate(CTavrinComm& comm, uint32_t index, int32_t first, int32_t second,
                      int32_t third)
{
    return SetDate(comm, index, response::SetCalDueDate, first, second, third);
}

int32_t SetOPRCalDueDate(CTavrinComm& comm, uint32_t index, int32_t first, int32_t second,
                         int32_t third)
{
    return SetDate(comm, index, response::SetOprCalDueDate, first, second, third);
}

int32_t RequestOPRCalDueDate(CTavrinComm& comm, uint32_t index, uint8_t* first, uint8_t* second,
                             uint8_t* third)
{
    // The record keeps the reply's groups as third, first, second; the caller gets them in the
    // order the meter wrote them.
    return QueuedGet(comm, index, response::OprCalDueDate, [&](const CFTDIDevice& record) {
        *first = record.OPRCalDueDate[1];
        *second = record.OPRCalDueDate[2];
        *third = record.OPRCalDueDate[0];
    });
}

}  // namespace tavrin::service
