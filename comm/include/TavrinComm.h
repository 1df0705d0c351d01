/*
 * TavrinComm — communications library for the LED light meter.
 *
 * The library finds every meter attached through its USB-serial adapter, keeps one record
 * per meter in a table of 255 slots, and exchanges command and reply lines with each one.
 * All exports are plain C functions returning a 32-bit integer.
 *
 * Return values
 *   1 means done and 0 means not done (meter not active, command queue full, no reply,
 *   reply refused), unless the comment of an export says otherwise. No export says why it
 *   failed: link failures are recorded inside the library and show only as 0 results (set
 *   TAVRIN_TRACE=1 to see them, one line each, on stderr).
 *
 * Failures inside the library
 *   No exception ever leaves an export. Should anything fail inside the library (its
 *   adapter driver included), the export returns its failure result, 0 (CyclePort(): 18,
 *   FT_OTHER_ERROR), and leaves its outputs untouched; the host process carries on.
 *
 * Meter index
 *   The first argument of almost every export selects a slot of the meter table, 0 to 254.
 *   Where it is declared 32-bit, its low 16 bits select the slot. Use slots for which
 *   DeviceActive() returns 1. An index of 255 or more, or a slot that holds no meter, gives 0
 *   and leaves every output untouched.
 *
 * Queued and synchronous exports
 *   Queued exports hand out the value decoded from the meter's previous reply and queue the
 *   command that asks for a fresh one; UpdateData() sends it and decodes the answer, and a
 *   later call hands it out. They return at once and never wait for the meter.
 *   Synchronous exports write their command at once and wait on the caller's thread for the
 *   reply: at least 100 ms, and up to about 1.4 s when the meter does not answer (a write
 *   time-out of 250 ms, 100 ms for the meter to answer, a read time-out of 1000 ms). While a
 *   queued command still awaits its reply they refuse at once (0) and send nothing.
 *   UpdateData() waits for no meter; but when adapters were plugged in, taking them in
 *   takes it 500 ms per attached adapter.
 *
 * Threads
 *   The library starts no thread. The host drives it by calling UpdateData() periodically
 *   (every 100 ms, say), best from one place, such as the timer of its window. Calls from
 *   several threads are safe: they are serialised, one whole call at a time, in the order
 *   they came, so a call waits while another runs; a synchronous export keeps every other
 *   thread's call, UpdateData() included, waiting until its reply is in. No call is made from inside another, so a
 *   thread never waits for itself.
 *
 * Pointers and text
 *   Output pointers must not be null. Text leaves the library only into a caller buffer of a
 *   caller-given size, and only when it fits with its terminator. Nothing is allocated on one
 *   side of the interface and freed on the other.
 */
#ifndef TAVRIN_COMM_H
#define TAVRIN_COMM_H

#include <stdint.h>

#if defined(_WIN32)
#define TAVRIN_CALL __cdecl
#if defined(TAVRIN_BUILDING_LIBRARY)
#define TAVRIN_API __declspec(dllexport)
#else
#define TAVRIN_API __declspec(dllimport)
#endif
#else
#define TAVRIN_CALL
#define TAVRIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The adapter's EEPROM contents, in the adapter driver's program-data layout, version 2.
 * Before ReadEEProm() set Signature1 = 0, Signature2 = 0xFFFFFFFF, Version = 2 and aim the
 * four string pointers at buffers of your own (64, 16, 64 and 64 bytes are enough).
 */
typedef struct TavrinProgramData {
    uint32_t Signature1;   /* 0x00000000 */
    uint32_t Signature2;   /* 0xFFFFFFFF */
    uint32_t Version;      /* layout version: 2 */
    uint16_t VendorId;     /* USB vendor ID, 0x0403 for the meter's adapter */
    uint16_t ProductId;    /* USB product ID, 0xB89C for the meter's adapter */
    char* Manufacturer;    /* manufacturer string */
    char* ManufacturerId;  /* manufacturer ID string (serial number prefix) */
    char* Description;     /* product description string */
    char* SerialNumber;    /* adapter serial number string */
    uint16_t MaxPower;     /* bus current drawn [mA], 1 to 500 */
    uint16_t PnP;          /* 1 = plug and play enabled */
    uint16_t SelfPowered;  /* 1 = self powered, 0 = bus powered */
    uint16_t RemoteWakeup; /* 1 = remote wake-up capable */
    /* revision 4 chip extensions */
    uint8_t Rev4;             /* non-zero for a revision 4 chip */
    uint8_t IsoIn;            /* non-zero: IN endpoint is isochronous */
    uint8_t IsoOut;           /* non-zero: OUT endpoint is isochronous */
    uint8_t PullDownEnable;   /* non-zero: pull down in suspend */
    uint8_t SerNumEnable;     /* non-zero: serial number is reported */
    uint8_t USBVersionEnable; /* non-zero: USBVersion is used */
    uint16_t USBVersion;      /* BCD USB version, 0x0200 = USB 2.0 */
    /* dual-channel chip extensions (version 1) */
    uint8_t Rev5;
    uint8_t IsoInA;
    uint8_t IsoInB;
    uint8_t IsoOutA;
    uint8_t IsoOutB;
    uint8_t PullDownEnable5;
    uint8_t SerNumEnable5;
    uint8_t USBVersionEnable5;
    uint16_t USBVersion5;
    uint8_t AIsHighCurrent;
    uint8_t BIsHighCurrent;
    uint8_t IFAIsFifo;
    uint8_t IFAIsFifoTar;
    uint8_t IFAIsFastSer;
    uint8_t AIsVCP;
    uint8_t IFBIsFifo;
    uint8_t IFBIsFifoTar;
    uint8_t IFBIsFastSer;
    uint8_t BIsVCP;
    /* single-channel R chip extensions (version 2) */
    uint8_t UseExtOsc;
    uint8_t HighDriveIOs;
    uint8_t EndpointSize;
    uint8_t PullDownEnableR;
    uint8_t SerNumEnableR;
    uint8_t InvertTXD; /* non-zero: signal inverted */
    uint8_t InvertRXD;
    uint8_t InvertRTS;
    uint8_t InvertCTS;
    uint8_t InvertDTR;
    uint8_t InvertDSR;
    uint8_t InvertDCD;
    uint8_t InvertRI;
    uint8_t Cbus0; /* CBUS pin functions */
    uint8_t Cbus1;
    uint8_t Cbus2;
    uint8_t Cbus3;
    uint8_t Cbus4;
    uint8_t RIsD2XX; /* non-zero: the vendor's direct driver, not a virtual port */
} TavrinProgramData;

/* What GetInformation() reports about one meter and its adapter: 272 bytes, no gaps. */
typedef struct DeviceInformation {
    char SerialNumber[64];   /* adapter serial number */
    char Description[64];    /* adapter description */
    char Manufacturer[32];   /* adapter manufacturer */
    char ManufacturerId[16]; /* adapter manufacturer ID */
    char DeviceName[64];     /* user-given meter name; empty until GetDeviceName() ran */
    uint16_t MaxPower;       /* from the program data */
    uint16_t PnP;
    uint16_t SelfPowered;
    uint16_t RemoteWakeup;
    uint8_t Rev4;
    uint8_t IsoIn;
    uint8_t IsoOut;
    uint8_t PullDownEnable;
    uint8_t SerNumEnable;
    uint8_t USBVersionEnable;
    uint16_t USBVersion;
    uint8_t InvertTXD;
    uint8_t InvertRXD;
    uint8_t InvertRTS;
    uint8_t InvertCTS;
    uint8_t InvertDTR;
    uint8_t InvertDSR;
    uint8_t InvertDCD;
    uint8_t InvertRI;
    uint32_t ReservedCount;        /* always 0 */
    uint32_t UnexpectedReplyCount; /* valid reply lines that no command was waiting for */
} DeviceInformation;

/* ---- Device table and adapter scan ---------------------------------------------------- */

/* Number of meters with an open link (slots 0 to 253). */
TAVRIN_API int32_t TAVRIN_CALL GetNumDevicesConnected(void);
/* 1 when the slot holds an active meter (commands may be sent), else 0. */
TAVRIN_API int32_t TAVRIN_CALL DeviceActive(uint16_t index);
/* Fills *info for an active meter and returns 1; 0 and nothing written otherwise. */
TAVRIN_API int32_t TAVRIN_CALL GetInformation(uint16_t index, DeviceInformation* info);
/* Non-zero widens the adapter IDs accepted by later opens (service adapters); returns value. */
TAVRIN_API int32_t TAVRIN_CALL SetProgramMode(int32_t value);
/* Writes unit status bits 0, 1, 2, 3, 8 and 9 (each 0 or 1) from the last "Sta?" reply. */
TAVRIN_API int32_t TAVRIN_CALL GetUnitStatus(uint16_t index, int32_t* bit0, int32_t* bit1,
                                             int32_t* bit2, int32_t* bit3, int32_t* bit8,
                                             int32_t* bit9);

/* ---- Serial link ------------------------------------------------------------------------ */

/* Sends a 100 ms break on the meter's line, which wakes a sleeping meter. Returns 0. */
TAVRIN_API int32_t TAVRIN_CALL WakeRadiometer(uint16_t index);
/*
 * Resets the adapter's USB port; returns the driver status unchanged (0 = success), 1
 * (FT_INVALID_HANDLE) for a slot without a meter, 18 (FT_OTHER_ERROR) when the call failed
 * inside the library.
 */
TAVRIN_API int32_t TAVRIN_CALL CyclePort(uint16_t index);

/* ---- Meter names and adapter EEPROM ----------------------------------------------------- */

/*
 * The meter's name (its serial number until one is set) into buffer, NUL-terminated. Returns
 * 0 and leaves buffer untouched when the text and its terminator do not fit in size bytes
 * (so a size of 0 always gives 0). A slot that is not active reads "No Device Found!", and
 * with no adapter counted the name reads "No Devices".
 */
TAVRIN_API int32_t TAVRIN_CALL GetDeviceName(uint16_t index, char* buffer, uint16_t size);
/* The adapter's description into buffer; the same rules and fixed texts as GetDeviceName(). */
TAVRIN_API int32_t TAVRIN_CALL GetDeviceDescription(uint16_t index, char* buffer, uint16_t size);
/*
 * Stores a name of count bytes (at most 63, no terminator needed; a NUL among them ends the
 * name) for the meter's adapter in the per-user settings, under the adapter's serial number,
 * so the name follows the adapter from slot to slot and across runs. Returns 0 when count is
 * above 63 or the meter is not active; otherwise 1, also when the settings could not be
 * written (the name then reads as before). Where the meter's text is wide characters, the
 * calling thread's ANSI code page is Latin-1 on Linux: each byte becomes the character of the
 * same value, so any 8-bit name reads back byte for byte from GetDeviceName().
 */
TAVRIN_API int32_t TAVRIN_CALL SetDeviceName(uint16_t index, const char* name, uint16_t count);
/*
 * Reads the adapter's whole EEPROM block into *data (string pointers aimed by the caller at
 * buffers of their own). Returns 0 when the driver fails, and without asking it when the
 * meter has no open adapter or a pointer is null.
 */
TAVRIN_API int32_t TAVRIN_CALL ReadEEProm(uint16_t index, TavrinProgramData* data);
/*
 * Programs the adapter's whole EEPROM block from *data; 0 as for ReadEEProm(). The library's
 * own view of the adapter (GetInformation()) shows the new contents only after the adapter
 * has been opened again.
 */
TAVRIN_API int32_t TAVRIN_CALL UpdateEEProm(uint16_t index, TavrinProgramData* data);

/* ---- Polling cycle ---------------------------------------------------------------------- */

/* One polling cycle: replies read and decoded, queued commands sent, adapters rescanned. */
TAVRIN_API int32_t TAVRIN_CALL UpdateData(void);
/* 1 when the meter has sent bytes that wait to be read. */
TAVRIN_API int32_t TAVRIN_CALL DataReady(uint16_t index);

/* ---- Measurements and data log ---------------------------------------------------------- */
/* Queued: the value from the previous reply; the result says whether the query was queued. */

TAVRIN_API int32_t TAVRIN_CALL GetOutputPower(uint32_t index, float* power);
TAVRIN_API int32_t TAVRIN_CALL RequestReference(uint32_t index, float* reference);
TAVRIN_API int32_t TAVRIN_CALL RequestIrradiance(uint32_t index, float* irradiance);
TAVRIN_API int32_t TAVRIN_CALL RequestCLA(uint32_t index, float* cla);
TAVRIN_API int32_t TAVRIN_CALL RequestAD(uint32_t index, int32_t* ad);
TAVRIN_API int32_t TAVRIN_CALL RequestTemperature(uint32_t index, float* temperature);
TAVRIN_API int32_t TAVRIN_CALL RequestInputChannel(uint32_t index, uint8_t* channel);
/* Result: 1 when the contrast handed out came from a reply decoded since the previous call. */
TAVRIN_API int32_t TAVRIN_CALL RequestContrast(uint32_t index, uint8_t* contrast);
TAVRIN_API int32_t TAVRIN_CALL RequestSetPoint(uint32_t index, float* setPoint);
/* Synchronous: the result says whether the meter's reply was accepted. */
TAVRIN_API int32_t TAVRIN_CALL RequestPGA(uint32_t index, uint8_t* pga);
TAVRIN_API int32_t TAVRIN_CALL RequestNumStoredReadings(uint32_t index, uint16_t* count);
TAVRIN_API int32_t TAVRIN_CALL RequestNextStoredReading(uint32_t index);
/* 0 once the meter reports the end of its data log; the outputs then keep the last reading. */
TAVRIN_API int32_t TAVRIN_CALL RequestStoredReading(uint32_t index, uint16_t* word0,
                                                    uint16_t* word1, float* value0, float* value1,
                                                    uint8_t* byte, uint16_t* word2);
TAVRIN_API int32_t TAVRIN_CALL RequestReadingNumber(uint32_t index, uint16_t* number);
TAVRIN_API int32_t TAVRIN_CALL RequestSN(uint32_t index, uint16_t* serialNumber);

/* ---- LED wavelength options ------------------------------------------------------------- */

/* The five options [nm]; result 1 when they came from a reply decoded since the last call. */
TAVRIN_API int32_t TAVRIN_CALL GetFiveFreqSetPoints(uint16_t index, uint16_t* option1,
                                                    uint16_t* option2, uint16_t* option3,
                                                    uint16_t* option4, uint16_t* option5);
/* Stores option slot (0 to 4) at once and queues it for the meter; 1 when queued. */
TAVRIN_API int32_t TAVRIN_CALL SetFiveFreqSetPoints(uint16_t index, uint16_t slot, uint16_t value);

/* ---- Reply number mode ------------------------------------------------------------------ */

TAVRIN_API int32_t TAVRIN_CALL SetHexMode(uint16_t index);
TAVRIN_API int32_t TAVRIN_CALL SetDecMode(uint16_t index);
/* 1 when a reply without a value marker was decoded since the last SetHexMode(). */
TAVRIN_API int32_t TAVRIN_CALL CheckHexStatus(uint16_t index);

/* ---- Meter queries (queued) ------------------------------------------------------------- */
/* Three-number outputs come in the order in which the meter writes them. */

TAVRIN_API int32_t TAVRIN_CALL RequestCalDueDate(uint16_t index, uint8_t* first, uint8_t* second,
                                                 uint8_t* third);
TAVRIN_API int32_t TAVRIN_CALL RequestTimeDate(uint16_t index, uint8_t* first, uint8_t* second,
                                               uint8_t* third);
TAVRIN_API int32_t TAVRIN_CALL RequestRTC(uint16_t index, uint8_t* first, uint8_t* second,
                                          uint8_t* third);
TAVRIN_API int32_t TAVRIN_CALL RequestMode(uint16_t index, uint16_t* mode);
/* Identity text (at most 20 characters); 0 with an empty buffer when it does not fit. */
TAVRIN_API int32_t TAVRIN_CALL RequestIdentity(uint16_t index, char* buffer, uint8_t size);
TAVRIN_API int32_t TAVRIN_CALL RequestLGC(uint16_t index, char* buffer, uint8_t size);
TAVRIN_API int32_t TAVRIN_CALL RequestKeysPressed(uint16_t index, uint8_t* keys);
TAVRIN_API int32_t TAVRIN_CALL RequestLGA(uint16_t index, float* lga);
TAVRIN_API int32_t TAVRIN_CALL Read1WireBus(uint16_t index, uint8_t* byte0, uint8_t* byte1,
                                            uint8_t* byte2, uint8_t* byte3);
TAVRIN_API int32_t TAVRIN_CALL RequestCLD(uint16_t index, uint8_t* cld);

/* ---- Meter settings and actions (queued) ------------------------------------------------ */

/* Sends *channel; *channel receives the channel the meter reported to the previous one. */
TAVRIN_API int32_t TAVRIN_CALL SetCurrentInputChannel(uint16_t index, uint8_t* channel);
TAVRIN_API int32_t TAVRIN_CALL SetCurrentIrrSetPoint(uint16_t index, float* setPoint);
TAVRIN_API int32_t TAVRIN_CALL SetCurrentRefSetPoint(uint16_t index, float* setPoint);
TAVRIN_API int32_t TAVRIN_CALL SetRTD(uint16_t index, uint8_t first, uint8_t second, uint8_t third);
TAVRIN_API int32_t TAVRIN_CALL SetRTC(uint16_t index, uint8_t first, uint8_t second, uint8_t third);
TAVRIN_API int32_t TAVRIN_CALL SetMode(uint16_t index, uint16_t mode);
TAVRIN_API int32_t TAVRIN_CALL Save(uint16_t index);
TAVRIN_API int32_t TAVRIN_CALL AddCurrentReadingToDataLog(uint16_t index);
TAVRIN_API int32_t TAVRIN_CALL SetLCDContrast(uint16_t index, uint8_t contrast);
TAVRIN_API int32_t TAVRIN_CALL SetCustomLGAdapter(uint16_t index, uint8_t value);
TAVRIN_API int32_t TAVRIN_CALL TurnRadiometerOff(uint16_t index);
TAVRIN_API int32_t TAVRIN_CALL PutRadiometerToSleep(uint16_t index);
TAVRIN_API int32_t TAVRIN_CALL PerformCalibrationCmd(uint16_t index);

/* ---- Working wavelength and calibration tables ------------------------------------------ */

/* Queued: the wavelength [nm] the meter measures at. */
TAVRIN_API int32_t TAVRIN_CALL SetWaveLength(uint32_t index, int32_t wavelength);
/* Queued. Result: 1 when *wavelength came from a reply decoded since the previous call. */
TAVRIN_API int32_t TAVRIN_CALL GetWaveLength(uint32_t index, uint16_t* wavelength);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetWavelengthCalData(uint32_t index, int32_t wavelength,
                                                    float value);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL GetWavelengthCalData(uint32_t index, int32_t wavelength,
                                                    float* value);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetHWGainData(uint32_t index, int32_t first, int32_t second,
                                             float value);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL GetHWGainData(uint32_t index, int32_t first, int32_t second,
                                             float* value);

/* ---- Service identity and due dates ----------------------------------------------------- */

/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetHeadSerialNumber(uint32_t index, int32_t serialNumber);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL GetHeadSerialNumber(uint32_t index, uint16_t* serialNumber);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetSerialNumber(uint32_t index, int32_t serialNumber);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetCalDueDate(uint32_t index, int32_t first, int32_t second,
                                             int32_t third);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetOPRCalDueDate(uint32_t index, int32_t first, int32_t second,
                                                int32_t third);
/* Queued. */
TAVRIN_API int32_t TAVRIN_CALL RequestOPRCalDueDate(uint32_t index, uint8_t* first, uint8_t* second,
                                                    uint8_t* third);

/* ---- Gain, calibration mode, coefficients and defaults ---------------------------------- */

/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetGainControlState(uint32_t index, int32_t state);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL GetGainControlState(uint32_t index, uint8_t* state);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetGainControlLevel(uint32_t index, int32_t level);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL GetGainControlLevel(uint32_t index, uint8_t* level);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetCalibrationMode(uint32_t index, int32_t mode);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL GetCalibrationMode(uint32_t index, uint8_t* mode);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetPGA(uint32_t index, int32_t gain);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL GetOffsetSlope(uint32_t index, float* offset, float* slope,
                                              float* third, float* fourth);
/* Always 0; does nothing and asks the meter nothing. */
TAVRIN_API int32_t TAVRIN_CALL GetCurrentOffsetSlope(void);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetTMOData(uint32_t index, float value);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetTMSData(uint32_t index, float value);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetTPOData(uint32_t index, float value);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetTPSData(uint32_t index, float value);
/* Synchronous. */
TAVRIN_API int32_t TAVRIN_CALL SetDefaults(uint32_t index);

/* ---- Service access and software version ------------------------------------------------ */

/*
 * Synchronous. password: exactly 11 printable ASCII characters, NUL-terminated; never
 * stored, and masked in the trace.
 */
TAVRIN_API int32_t TAVRIN_CALL SendPWD(uint32_t index, const char* password);
/* Queued: *version = meter software version x 100, from the previous identity reply. */
TAVRIN_API int32_t TAVRIN_CALL GetSoftwareVersion(uint32_t index, int32_t* version);

#ifdef __cplusplus
}
#endif

#endif /* TAVRIN_COMM_H */
