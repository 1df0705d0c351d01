/*
 * A TavrinComm.dll that the system finds, whose version block is sound, and that still does
 * not load: it refuses to be attached to the process, so loading it fails with the system's
 * "DLL initialisation failed" error.
 */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    return reason != DLL_PROCESS_ATTACH;
}
