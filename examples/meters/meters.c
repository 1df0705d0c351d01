/*
 * meters.c: lists the meters attached, then reads the output power of the first one.
 *
 * The library starts no thread: the program drives it by calling UpdateData() regularly.
 * GetOutputPower() hands out what the meter's record holds and queues a fresh query; polling
 * cycles send the query and decode the answer, and the next call hands it out. What the record
 * holds may be no answer at all (0, before the first reply), so the program asks the working
 * wavelength after the power: GetWaveLength() says whether a wavelength reply came in since its
 * previous call, and the meter answers its queries in order.
 *
 * Build it with CMake (CMakeLists.txt beside this file), or with one command from a copy of
 * this folder, KIT being the installed folder (C:\Program Files\Norvane\TavrinComm):
 *
 *   gcc -I"%KIT%\include" meters.c -L"%KIT%\lib" -lTavrinComm -o meters.exe     (mingw-w64)
 *   cl /I"%KIT%\include" meters.c "%KIT%\lib\TavrinComm.lib"                      (Microsoft)
 *
 * Then copy the two DLLs, "%KIT%\TavrinComm.dll" and "%KIT%\TavrinSim.dll", beside
 * meters.exe: Windows looks for them there first (the CMake build copies them itself).
 * Without a meter, set TAVRIN_DRIVER=sim for simulated ones, which TavrinSim.dll serves.
 */
#include <stdio.h>

#include "TavrinComm.h"

#if defined(_WIN32)
#include <windows.h>
static void PauseMilliseconds(unsigned milliseconds)
{
    Sleep(milliseconds);
}
#else
#include <time.h>
static void PauseMilliseconds(unsigned milliseconds)
{
    struct timespec pause = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}
#endif

enum { kSlots = 255 };

/* Polling cycles for about half a second: long enough for a short reply at 19200 baud. */
static void PollHalfASecond(void)
{
    for (int cycle = 0; cycle < 50; ++cycle) {
        UpdateData();
        PauseMilliseconds(10);
    }
}

int main(void)
{
    UpdateData(); /* the first cycle takes in the adapters attached */
    printf("%d meter(s) connected\n", (int)GetNumDevicesConnected());

    int first = -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (DeviceActive((uint16_t)slot) != 1) {
            continue;
        }
        char name[64] = "";
        char description[64] = "";
        GetDeviceName((uint16_t)slot, name, sizeof name);
        GetDeviceDescription((uint16_t)slot, description, sizeof description);
        printf("slot %d: %s (%s)\n", slot, name, description);
        if (first < 0) {
            first = slot;
        }
    }
    if (first < 0) {
        fprintf(stderr, "no meter found (is the meter's USB driver installed?)\n");
        return 1;
    }

    SetHexMode((uint16_t)first); /* the library reads the meter's numbers in hexadecimal */
    float power = 0.0f;
    uint16_t nanometres = 0;
    if (GetOutputPower((uint32_t)first, &power) != 1) { /* queues the query */
        fprintf(stderr, "slot %d: the meter did not take the query\n", first);
        return 1;
    }
    GetWaveLength((uint32_t)first, &nanometres); /* queued after it, to vouch for its answer */
    PollHalfASecond();
    GetOutputPower((uint32_t)first, &power); /* what the record holds now; asks again */
    /* The meter answers in order: a wavelength reply since the previous call means the power's
       answer came in before it. Without one the record may hold no answer at all (0). */
    if (GetWaveLength((uint32_t)first, &nanometres) != 1) {
        fprintf(stderr, "slot %d: the meter did not answer\n", first);
        return 1;
    }
    printf("slot %d: output power %.4f W\n", first, power);
    return 0;
}
