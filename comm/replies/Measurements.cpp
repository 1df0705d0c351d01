#include "replies/Measurements.h"

#include <string_view>

namespace tavrin::measurements {

namespace {

// Hands out the value of the previous reply first, then asks for a fresh one: the caller
// never waits, and a later call returns what this call's command brought back.
template <typename T>
int32_t QueuedGet(CTavrinComm& comm, uint32_t index, T CFTDIDevice::*field, T* out,
                  std::string_view command, uint16_t code)
{
    const uint16_t slot = MeterSlot(index);
    const CFTDIDevice* record = comm.Record(slot);
    if (record == nullptr) {
        return 0;
    }
    *out = record->*field;
    return comm.QueueCommand(slot, command, code);
}

// Writes the command at once and has its reply decoded. An inactive meter is sent nothing.
int32_t Exchange(CTavrinComm& comm, uint16_t slot, std::string_view command, uint16_t code)
{
    return comm.ExchangeCommand(slot, command, code);
}

// Only the table refresh deletes records, so the record found before the exchange is still
// the meter's record after it.
template <typename T>
int32_t SynchronousGet(CTavrinComm& comm, uint32_t index, T CFTDIDevice::*field, T* out,
                       std::string_view command, uint16_t code)
{
    const uint16_t slot = MeterSlot(index);
    const CFTDIDevice* record = comm.Record(slot);
    if (record == nullptr) {
        return 0;
    }
    const int32_t result = Exchange(comm, slot, command, code);
    *out = record->*field;
    return result;
}

}  // namespace

int32_t GetOutputPower(CTavrinComm& comm, uint32_t index, float* power)
{
    return QueuedGet(comm, index, &CFTDIDevice::OutputPower, power, "Pwr?", response::OutputPower);
}

int32_t RequestReference(CTavrinComm& comm, uint32_t index, float* reference)
{
    return QueuedGet(comm, index, &CFTDIDevice::Reference, reference, "Ref?", response::Reference);
}

int32_t RequestIrradiance(CTavrinComm& comm, uint32_t index, float* irradiance)
{
    return QueuedGet(comm, index, &CFTDIDevice::Irradiance, irradiance, "Irr?",
                     response::Irradiance);
}

int32_t RequestCLA(CTavrinComm& comm, uint32_t index, float* cla)
{
    return QueuedGet(comm, index, &CFTDIDevice::CLA, cla, "CLA?", response::Cla);
}

int32_t RequestAD(CTavrinComm& comm, uint32_t index, int32_t* ad)
{
    return QueuedGet(comm, index, &CFTDIDevice::AD, ad, "Rad?", response::Ad);
}

int32_t RequestTemperature(CTavrinComm& comm, uint32_t index, float* temperature)
{
    return QueuedGet(comm, index, &CFTDIDevice::Temperature, temperature, "Tmp?",
                     response::Temperature);
}

int32_t RequestInputChannel(CTavrinComm& comm, uint32_t index, uint8_t* channel)
{
    return QueuedGet(comm, index, &CFTDIDevice::InputChannel, channel, "Inp?",
                     response::InputChannel);
}

int32_t RequestContrast(CTavrinComm& comm, uint32_t index, uint8_t* contrast)
{
    const uint16_t slot = MeterSlot(index);
    CFTDIDevice* record = comm.Record(slot);
    if (record == nullptr) {
        return 0;
    }
    *contrast = record->Contrast;
    // The caller learns whether the contrast is fresh, not whether the query was queued.
    const int32_t fresh = record->ContrastNew;
    record->ContrastNew = 0;
    comm.QueueCommand(slot, "Con?", response::Contrast);
    return fresh;
}

int32_t RequestSetPoint(CTavrinComm& comm, uint32_t index, float* setPoint)
{
    return QueuedGet(comm, index, &CFTDIDevice::SetPoint, setPoint, "Set?", response::SetPoint);
}

int32_t RequestPGA(CTavrinComm& comm, uint32_t index, uint8_t* pga)
{
    return SynchronousGet(comm, index, &CFTDIDevice::PGA, pga, "PGA?", response::Pga);
}

int32_t RequestNumStoredReadings(CTavrinComm& comm, uint32_t index, uint16_t* count)
{
    return SynchronousGet(comm, index, &CFTDIDevice::NumStoredReadings, count, "Num?",
                          response::NumStoredReadings);
}

int32_t RequestNextStoredReading(CTavrinComm& comm, uint32_t index)
{
    // The reply is decoded into NumStoredReadings, which RequestNumStoredReadings reports.
    return Exchange(comm, MeterSlot(index), "Next", response::NextStoredReading);
}

int32_t RequestStoredReading(CTavrinComm& comm, uint32_t index, uint16_t* word0, uint16_t* word1,
                             float* value0, float* value1, uint8_t* byte, uint16_t* word2)
{
    const uint16_t slot = MeterSlot(index);
    const CFTDIDevice* record = comm.Record(slot);
    if (record == nullptr) {
        return 0;
    }
    // An "End Of Datalog" reply stores nothing, so the previous reading is handed out again.
    const int32_t result = Exchange(comm, slot, "Dat?", response::StoredReading);
    *word0 = record->StoredReadingWords[0];
    *word1 = record->StoredReadingWords[1];
    *value0 = record->StoredReadingValues[0];
    *value1 = record->StoredReadingValues[1];
    *byte = record->StoredReadingByte;
    *word2 = record->StoredReadingWords[2];
    return result;
}

int32_t RequestReadingNumber(CTavrinComm& comm, uint32_t index, uint16_t* number)
{
    return SynchronousGet(comm, index, &CFTDIDevice::ReadingNumber, number, "Rec?",
                          response::ReadingNumber);
}

int32_t RequestSN(CTavrinComm& comm, uint32_t index, uint16_t* serialNumber)
{
    return SynchronousGet(comm, index, &CFTDIDevice::SN, serialNumber, "S/N?",
                          response::SerialNumber);
}

}  // namespace tavrin::measurements
