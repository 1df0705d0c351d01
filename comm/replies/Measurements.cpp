/*
 * Hands out meter values from the meter's record and asks the meter for new ones. A function here
 * ties a response code to what is copied out of the record, and leaves the exchange to a shared
 * helper: the queued form returns without the new reply, the synchronous form waits for it. In
 * both forms the value reaches the caller through the record.
 */
#include "replies/Measurements.h"

#include "link/ExportShapes.h"

namespace tavrin::measurements {

using shapes::QueuedGet;
using shapes::SynchronousGet;

int32_t GetOutputPower(CTavrinComm& comm, uint32_t index, float* power)
{
    // Field and response code must belong to the same quantity: several outputs are floats, so a
    // mixed-up pair would still compile and hand out another value.
    return QueuedGet(comm, index, &CFTDIDevice::OutputPower, power, response::OutputPower);
}

int32_t RequestReference(CTavrinComm& comm, uint32_t index, float* reference)
{
    return QueuedGet(comm, index, &CFTDIDevice::Reference, reference, response::Reference);
}

int32_t RequestIrradiance(CTavrinComm& comm, uint32_t index, float* irradiance)
{
    return QueuedGet(comm, index, &CFTDIDevice::Irradiance, irradiance, response::Irradiance);
}

int32_t RequestCLA(CTavrinComm& comm, uint32_t index, float* cla)
{
    return QueuedGet(comm, index, &CFTDIDevice::CLA, cla, response::Cla);
}

int32_t RequestAD(CTavrinComm& comm, uint32_t index, int32_t* ad)
{
    return QueuedGet(comm, index, &CFTDIDevice::AD, ad, response::Ad);
}

int32_t RequestTemperature(CTavrinComm& comm, uint32_t index, float* temperature)
{
    return QueuedGet(comm, index, &CFTDIDevice::Temperature, temperature, response::Temperature);
}

int32_t RequestInputChannel(CTavrinComm& comm, uint32_t index, uint8_t* channel)
{
    return QueuedGet(comm, index, &CFTDIDevice::InputChannel, channel, response::InputChannel);
}

int32_t RequestContrast(CTavrinComm& comm, uint32_t index, uint8_t* contrast)
{
    // The result follows ContrastNew, not the queueing: of two calls between the same two replies,
    // both hand out the same contrast, but only the first can return 1.
    return shapes::QueuedGetFresh(comm, index, response::Contrast, &CFTDIDevice::ContrastNew,
                                  [&](const CFTDIDevice& record) { *contrast = record.Contrast; });
}

int32_t RequestSetPoint(CTavrinComm& comm, uint32_t index, float* setPoint)
{
    return QueuedGet(comm, index, &CFTDIDevice::SetPoint, setPoint, response::SetPoint);
}

int32_t RequestPGA(CTavrinComm& comm, uint32_t index, uint8_t* pga)
{
    return SynchronousGet(comm, index, &CFTDIDevice::PGA, pga, response::Pga);
}

int32_t RequestNumStoredReadings(CTavrinComm& comm, uint32_t index, uint16_t* count)
{
    return SynchronousGet(comm, index, &CFTDIDevice::NumStoredReadings, count,
                          response::NumStoredReadings);
}

// Has no output, hence the empty callback; the result alone tells whether the reply was accepted.
int32_t RequestNextStoredReading(CTavrinComm& comm, uint32_t index)
{
    // The reply is decoded into NumStoredReadings, which RequestNumStoredReadings reports.
    return SynchronousGet(comm, index, response::NextStoredReading, [](const CFTDIDevice&) {});
}

// The callback writes through all six pointers unchecked, so none may be null. The parameters
// follow the order word, word, value, value, byte, word, while the record groups them by type:
// word2 is the third entry of StoredReadingWords.
int32_t RequestStoredReading(CTavrinComm& comm, uint32_t index, uint16_t* word0, uint16_t* word1,
                             float* value0, float* value1, uint8_t* byte, uint16_t* word2)
{
    // An "End Of Datalog" reply stores nothing, so the previous reading is handed out again.
    return SynchronousGet(comm, index, response::StoredReading, [&](const CFTDIDevice& record) {
        *word0 = record.StoredReadingWords[0];
        *word1 = record.StoredReadingWords[1];
        *value0 = record.StoredReadingValues[0];
        *value1 = record.StoredReadingValues[1];
        *byte = record.StoredReadingByte;
        *word2 = record.StoredReadingWords[2];
    });
}

int32_t RequestReadingNumber(CTavrinComm& comm, uint32_t index, uint16_t* number)
{
    return SynchronousGet(comm, index, &CFTDIDevice::ReadingNumber, number,
                          response::ReadingNumber);
}

int32_t RequestSN(CTavrinComm& comm, uint32_t index, uint16_t* serialNumber)
{
    return SynchronousGet(comm, index, &CFTDIDevice::SN, serialNumber, response::SerialNumber);
}

}  // namespace tavrin::measurements
