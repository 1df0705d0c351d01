#include "drivers/DriverFactory.h"
#include "link/ListingFlags.h"

namespace tavrin {

namespace {
class NullDriver final : public FtDriver {
public:
    FT_STATUS FT_ListDevices(void* arg1, void*, DWORD flags) override
    {
        const ListingRequest request = ReadListingFlags(flags);
        if (request == ListingRequest::Count) {
            *static_cast<DWORD*>(arg1) = 0;
            return FT_OK;
        }
        return request == ListingRequest::SerialNumber ? FT_DEVICE_NOT_FOUND : FT_NOT_SUPPORTED;
    }
    FT_STATUS FT_OpenEx(void*, DWORD, FT_HANDLE*) override { return FT_DEVICE_NOT_FOUND; }
    FT_STATUS FT_Close(FT_HANDLE) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_EE_Read(FT_HANDLE, FT_PROGRAM_DATA*) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_EE_Program(FT_HANDLE, FT_PROGRAM_DATA*) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_SetBaudRate(FT_HANDLE, DWORD) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE, uint8_t, uint8_t, uint8_t) override
    {
        return FT_INVALID_HANDLE;
    }
    FT_STATUS FT_SetFlowControl(FT_HANDLE, uint16_t, uint8_t, uint8_t) override
    {
        return FT_INVALID_HANDLE;
    }
    FT_STATUS FT_Purge(FT_HANDLE, DWORD) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_SetTimeouts(FT_HANDLE, DWORD, DWORD) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_GetStatus(FT_HANDLE, DWORD*, DWORD*, DWORD*) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_Read(FT_HANDLE, void*, DWORD, DWORD*) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_Write(FT_HANDLE, const void*, DWORD, DWORD*) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_SetBreakOn(FT_HANDLE) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_SetBreakOff(FT_HANDLE) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_CyclePort(FT_HANDLE) override { return FT_INVALID_HANDLE; }
};
}  // namespace

std::unique_ptr<FtDriver> CreateNullDriver()
{
    return std::make_unique<NullDriver>();
}

}  // namespace tavrin
