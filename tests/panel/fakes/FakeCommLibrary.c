/*
 * A stand-in for TavrinComm.dll, built into several prepared library files that differ in
 * their version record and in which exports they lack (see CMakeLists.txt). It records the
 * calls the control panel makes and plays meters that a test sets up.
 *
 * The six exports the panel calls are defined here against the library's own header, so that
 * the compiler holds each to the signature the panel calls it by; the others
 * (FakeUncalledExports.c) are only there so that the panel's lookup finds them.
 */
#define TAVRIN_BUILDING_LIBRARY /* the header's export marks, as the library has them */
#include "TavrinComm.h"

#include <stdio.h>
#include <string.h>

#include "FakeCommLibrary.h"

static char callLog[4096];
static int32_t meterCount;
static uint32_t activeMeters; /* bit i: slot i holds an active meter, for slots 0 to 31 */

void Record(const char* call, long index)
{
    const size_t used = strlen(callLog);
    if (index < 0) {
        snprintf(callLog + used, sizeof callLog - used, "%s ", call);
    } else {
        snprintf(callLog + used, sizeof callLog - used, "%s(%ld) ", call, index);
    }
}

/* Test controls. */
FAKE_EXPORT void FakeComm_Reset(int32_t count, uint32_t active)
{
    callLog[0] = '\0';
    meterCount = count;
    activeMeters = active;
}

FAKE_EXPORT const char* FakeComm_CallLog(void)
{
    return callLog;
}

/* The exports the panel calls. */
TAVRIN_API int32_t TAVRIN_CALL UpdateData(void)
{
    Record("UpdateData", -1);
    return 1;
}

TAVRIN_API int32_t TAVRIN_CALL GetNumDevicesConnected(void)
{
    Record("GetNumDevicesConnected", -1);
    return meterCount;
}

TAVRIN_API int32_t TAVRIN_CALL DeviceActive(uint16_t index)
{
    Record("DeviceActive", index);
    return index < 32 && (activeMeters >> index) & 1u;
}

TAVRIN_API int32_t TAVRIN_CALL SetHexMode(uint16_t index)
{
    Record("SetHexMode", index);
    return 1;
}

TAVRIN_API int32_t TAVRIN_CALL GetFiveFreqSetPoints(uint16_t index, uint16_t* option1,
                                                    uint16_t* option2, uint16_t* option3,
                                                    uint16_t* option4, uint16_t* option5)
{
    Record("GetFiveFreqSetPoints", index);
    *option1 = 365;
    *option2 = 405;
    *option3 = 450;
    *option4 = 530;
    *option5 = 0;
    return 0;
}

TAVRIN_API int32_t TAVRIN_CALL SetFiveFreqSetPoints(uint16_t index, uint16_t slot, uint16_t value)
{
    (void)slot;
    (void)value;
    Record("SetFiveFreqSetPoints", index);
    return 1;
}
