/*
 * Reports what the table of meters already holds and acts on single adapters through the driver.
 * The reading functions copy counts, flags, identity and status bits without any exchange with the
 * meter, so values are only as current as whatever last filled the record. The wake and port-cycle
 * calls look up the record and pass its handle straight to the driver, bypassing the command
 * queue.
 */
#include "link/DeviceTableExports.h"

#include "link/Text.h"

namespace tavrin::table {

namespace {
// The meter wakes from sleep on a break condition of this length.
constexpr uint32_t kWakeBreakMs = 100;
// Unit status bits that GetUnitStatus reports, in output order.
constexpr int kUnitStatusBits[6] = {0, 1, 2, 3, 8, 9};
}  // namespace

int32_t GetNumDevicesConnected(const CTavrinComm& comm)
{
    return comm.ConnectedCount;
}

int32_t DeviceActive(const CTavrinComm& comm, uint16_t index)
{
    // Any non-zero flag counts here and no record is required, whereas IsActive wants exactly 1
    // and a record.
    return index < kSlotCount && comm.Active[index] != 0 ? 1 : 0;
}

int32_t GetInformation(const CTavrinComm& comm, uint16_t index, DeviceInformation* info)
{
    if (!comm.IsActive(index)) {
        return 0;
    }
    // IsActive has established that the slot holds a record, so Record cannot give null here.
    const CFTDIDevice& record = *comm.Record(index);
    const FT_PROGRAM_DATA& data = record.ProgramData;
    // Filled locally and copied out at the end, so a refused call leaves the caller's structure
    // untouched.
    DeviceInformation out{};
    // The driver may hand back strings without room for their terminator: each is cut to fit.
    CopyText(out.SerialNumber, FieldText(record.SerialNumber));
    CopyText(out.Description, FieldText(record.Description));
    CopyText(out.Manufacturer, FieldText(record.Manufacturer));
    CopyText(out.ManufacturerId, FieldText(record.ManufacturerId));
    CopyText(out.DeviceName, FieldText(record.DeviceName));
    out.MaxPower = data.MaxPower;
    out.PnP = data.PnP;
    out.SelfPowered = data.SelfPowered;
    out.RemoteWakeup = data.RemoteWakeup;
    out.Rev4 = data.Rev4;
    out.IsoIn = data.IsoIn;
    out.IsoOut = data.IsoOut;
    out.PullDownEnable = data.PullDownEnable;
    out.SerNumEnable = data.SerNumEnable;
    out.USBVersionEnable = data.USBVersionEnable;
    out.USBVersion = data.USBVersion;
    out.InvertTXD = data.InvertTXD;
    out.InvertRXD = data.InvertRXD;
    out.InvertRTS = data.InvertRTS;
    out.InvertCTS = data.InvertCTS;
    out.InvertDTR = data.InvertDTR;
    out.InvertDSR = data.InvertDSR;
    out.InvertDCD = data.InvertDCD;
    out.InvertRI = data.InvertRI;
    out.ReservedCount = record.ReservedCount;
    out.UnexpectedReplyCount = record.UnexpectedReplyCount;
    *info = out;
    return 1;
}

int32_t SetProgramMode(CTavrinComm& comm, int32_t value)
{
    comm.ProgramMode = value;
    return value;
}

int32_t GetUnitStatus(const CTavrinComm& comm, uint16_t index, int32_t* bits[6])
{
    const CFTDIDevice* record = comm.Record(index);
    if (record == nullptr) {
        return 0;
    }
    // A UnitStatus of 0x0102 has bits 1 and 8 set and gives 0, 1, 0, 0, 1, 0. All six pointers are
    // written through, so none may be null.
    for (int i = 0; i < 6; ++i) {
        *bits[i] = (record->UnitStatus >> kUnitStatusBits[i]) & 1;
    }
    return 1;
}

int32_t WakeRadiometer(CTavrinComm& comm, uint16_t index)
{
    const CFTDIDevice* record = comm.Record(index);
    if (record == nullptr) {
        return 0;
    }
    // The driver's statuses are not looked at: the result is 0 in every case.
    comm.AdapterDriver().FT_SetBreakOn(record->Handle);
    // Holds the break on the line; the caller's thread is blocked meanwhile.
    comm.PauseMilliseconds(kWakeBreakMs);
    comm.AdapterDriver().FT_SetBreakOff(record->Handle);
    return 0;
}

int32_t CyclePort(CTavrinComm& comm, uint16_t index)
{
    const CFTDIDevice* record = comm.Record(index);
    if (record == nullptr) {
        return kCyclePortNoMeter;
    }
    return static_cast<int32_t>(comm.AdapterDriver().FT_CyclePort(record->Handle));
}

}  // namespace tavrin::table
