// The caller-visible blocks are a binary contract with hosts written in any language: their
// field offsets and sizes must never move.
#include <cstddef>

#include "TavrinComm.h"

// Compares, while compiling, the real position of fields in two structures with the position
// written here, and generates no code. Each use names a type, a field and a byte offset; a
// mismatch stops the build with a message such as "DeviceInformation.PnP moved". The macro is
// undefined at the end, so its name stays out of anything that follows.
#define TAVRIN_AT(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "." #field " moved")

TAVRIN_AT(DeviceInformation, SerialNumber, 0);
TAVRIN_AT(DeviceInformation, Description, 64);
TAVRIN_AT(DeviceInformation, Manufacturer, 128);
TAVRIN_AT(DeviceInformation, ManufacturerId, 160);
TAVRIN_AT(DeviceInformation, DeviceName, 176);
TAVRIN_AT(DeviceInformation, MaxPower, 240);
TAVRIN_AT(DeviceInformation, PnP, 242);
TAVRIN_AT(DeviceInformation, SelfPowered, 244);
TAVRIN_AT(DeviceInformation, RemoteWakeup, 246);
TAVRIN_AT(DeviceInformation, Rev4, 248);
TAVRIN_AT(DeviceInformation, IsoIn, 249);
TAVRIN_AT(DeviceInformation, IsoOut, 250);
TAVRIN_AT(DeviceInformation, PullDownEnable, 251);
TAVRIN_AT(DeviceInformation, SerNumEnable, 252);
TAVRIN_AT(DeviceInformation, USBVersionEnable, 253);
TAVRIN_AT(DeviceInformation, USBVersion, 254);
TAVRIN_AT(DeviceInformation, InvertTXD, 256);
TAVRIN_AT(DeviceInformation, InvertRXD, 257);
TAVRIN_AT(DeviceInformation, InvertRTS, 258);
TAVRIN_AT(DeviceInformation, InvertCTS, 259);
TAVRIN_AT(DeviceInformation, InvertDTR, 260);
TAVRIN_AT(DeviceInformation, InvertDSR, 261);
TAVRIN_AT(DeviceInformation, InvertDCD, 262);
TAVRIN_AT(DeviceInformation, InvertRI, 263);
TAVRIN_AT(DeviceInformation, ReservedCount, 264);
TAVRIN_AT(DeviceInformation, UnexpectedReplyCount, 268);
// UnexpectedReplyCount starts at 268, so 272 leaves four bytes from there to the end. A field
// appended after it would move none of the offsets above; this check is the one that notices.
static_assert(sizeof(DeviceInformation) == 272, "DeviceInformation changed size");

// The program-data block keeps the adapter driver's own layout (version 2, 64-bit host).
TAVRIN_AT(TavrinProgramData, VendorId, 12);
TAVRIN_AT(TavrinProgramData, ProductId, 14);
TAVRIN_AT(TavrinProgramData, Manufacturer, 16);
// SerialNumber stands three pointers past Manufacturer. With 8-byte pointers that is 16 + 24 = 40,
// and MaxPower follows at 16 + 32 = 48.
TAVRIN_AT(TavrinProgramData, SerialNumber, 16 + 3 * sizeof(char*));
TAVRIN_AT(TavrinProgramData, MaxPower, 16 + 4 * sizeof(char*));
TAVRIN_AT(TavrinProgramData, Rev4, 24 + 4 * sizeof(char*));
TAVRIN_AT(TavrinProgramData, USBVersion, 30 + 4 * sizeof(char*));
TAVRIN_AT(TavrinProgramData, InvertTXD, 57 + 4 * sizeof(char*));
TAVRIN_AT(TavrinProgramData, RIsD2XX, 70 + 4 * sizeof(char*));

#undef TAVRIN_AT
