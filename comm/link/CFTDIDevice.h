// The record of one meter: the whole state the library keeps about it.
//
// Exported getters never talk to the meter to obtain a value; they read this record, which
// the reply decoders fill whenever a reply arrives. The record is one plain block of
// fixed-size fields and owns no heap memory. Its program-data block points at its own text
// fields, so a record is never copied or moved.
//
// The record lives with the link, whose table of meters owns the records and whose queue,
// reception and guards work on them; the reply decoders and the export families above the
// link read and fill its values.
#pragma once

#include <cstdint>

#include "link/FtDriver.h"
#include "link/ProgramDataBlock.h"
#include "link/ResponseCode.h"

namespace tavrin {

inline constexpr int kQueueEntries = 30;    // ring of 30 entries holds 29 frames at most
inline constexpr int kQueueEntryText = 20;  // a frame of up to 19 bytes and its NUL
inline constexpr int kLineBufferSize = 64;  // a reply line of up to 63 characters
inline constexpr int kIdentityMaxLength = 20;

// LinkStatus bits: one per failure point of the link. Only the link recovery clears any.
namespace link_status {
inline constexpr uint16_t kOpenFailed = 0x0004;
inline constexpr uint16_t kBaudRateFailed = 0x0010;
inline constexpr uint16_t kDataCharacteristicsFailed = 0x0020;
inline constexpr uint16_t kFlowControlFailed = 0x0040;
inline constexpr uint16_t kPurgeFailed = 0x0080;
inline constexpr uint16_t kEepromFailed = 0x0100;
inline constexpr uint16_t kAdapterRejected = 0x0400;
inline constexpr uint16_t kReadFailed = 0x0800;
inline constexpr uint16_t kWriteFailed = 0x1000;
inline constexpr uint16_t kNumberFormatRefused = 0x2000;
inline constexpr uint16_t kTimeoutsFailed = 0x4000;
// The link needs recovery before traffic: open, baud rate, data characteristics, flow.
inline constexpr uint16_t kNeedsRecovery = 0x0074;
// The link never got a usable handle: not closed again.
inline constexpr uint16_t kNotOpen = 0x0404;
}  // namespace link_status

struct QueuedFrame {
    char Text[kQueueEntryText];  // whole frame: text, two check digits, CR, NUL
    uint16_t Code;               // response code to await once the frame is written
};

class CFTDIDevice {
public:
    CFTDIDevice();
    virtual ~CFTDIDevice() = default;
    CFTDIDevice(const CFTDIDevice&) = delete;
    CFTDIDevice& operator=(const CFTDIDevice&) = delete;

    // ---- Link and adapter state ----
    FT_HANDLE Handle = nullptr;         // link handle from driver open
    uint32_t RxBytesWaiting = 0;        // bytes waiting in the driver at the last status query
    int32_t Present = 1;                // 0 marks the record for removal by the table refresh
    int32_t LinkOpen = 0;               // 1 once open and configured; only such meters are polled
    uint32_t ReservedCount = 0;         // nothing changes it; reported by GetInformation
    uint32_t UnexpectedReplyCount = 0;  // valid lines that arrived with no command awaiting them
    uint16_t StatusPollCountdown = 0;   // spaces the periodic "Sta?" requests [cycles]
    uint16_t PendingCode = response::None;  // response code awaited
    uint16_t ReplyWaitCountdown = 0;  // polling cycles left before the awaited reply is given up
    // The adapter's strings, filled by the driver through ProgramData.
    char SerialNumber[program_data::kSerialNumberSize] = {};      // opens it, keys its settings
    char Description[program_data::kDescriptionSize] = {};        // description from the EEPROM
    char Manufacturer[program_data::kManufacturerSize] = {};      // manufacturer from the EEPROM
    char ManufacturerId[program_data::kManufacturerIdSize] = {};  // its ID from the EEPROM
    char DeviceName[64] = {};          // cached user name; empty = not loaded yet
    FT_PROGRAM_DATA ProgramData = {};  // EEPROM contents read at open; strings aim at the above

    // ---- Reception and command queue ----
    char LineBuffer[kLineBufferSize] = {};  // reply line being assembled
    uint16_t LineIndex = 0;                 // characters of the incomplete line; 0 between lines
    QueuedFrame CommandQueue[kQueueEntries] = {};
    uint16_t QueueWritePos = 0;  // entry the next queued frame fills, 0 to 29
    uint16_t QueueReadPos = 0;   // entry sent next; queue empty when equal to write
    int32_t ReplyOk = 0;         // 1 when the awaited reply was accepted

    // ---- Decoded values: each overwritten only by the reply code named ----
    float OutputPower = 0;                // "Pwr?" [W]
    float Irradiance = 0;                 // "Irr?" [W/cm2]
    float Temperature = 0;                // "Tmp?" [deg C]
    float SetPoint = 0;                   // "Set?"
    float Reference = 0;                  // "Ref?"
    float CLA = 0;                        // "CLA?"
    float LGA = 0;                        // "LGA?"
    float IrrSetPoint = 0;                // 31, reply to "Set="
    float RefSetPoint = 0;                // 32, reply to "Ref="
    uint8_t PGA = 0;                      // "PGA?": amplifier gain setting
    uint8_t TimeDate[3] = {};             // "RTD?": third, first, second group of the reply
    uint8_t RTC[3] = {};                  // "RTC?": groups in reply order
    uint8_t CalDueDate[3] = {};           // "Cal?": third, first, second group
    uint8_t OPRCalDueDate[3] = {};        // "SCD=", "SCD?": third, first, second group
    uint16_t HeadSerialNumber = 0;        // "SHS=", "SHS?"
    int32_t GainControlState = 1;         // "KGC=", "KGC?"
    uint8_t GainControlLevel = 0;         // "SGC=", "SGC?"
    char Identity[64] = {};               // "Who?": at most 20 characters
    char LGCText[64] = {};                // "LGC?": text after the last comma
    uint8_t InputChannel = 0;             // "Inp?"
    uint8_t Contrast = 0;                 // "Con?"
    uint16_t SN = 0;                      // "S/N?": meter serial number
    uint16_t UnitStatus = 0;              // "Sta?"
    uint16_t Mode = 0;                    // "Mod?", 35 "Mod="
    uint8_t KeysPressed = 0;              // "Key?"
    uint8_t OneWireBus[4] = {};           // "R1B"
    uint8_t InputChannelReply = 0;        // 30, reply to "Inp="
    uint8_t CLD = 0;                      // "CLD?": custom LG adapter setting
    int32_t ContrastNew = 0;              // 1 when a "Con?" reply was decoded since RequestContrast
    int32_t AD = 0;                       // "Rad?": raw converter reading
    uint16_t NumStoredReadings = 0xFFFF;  // "Num?", 13 "Next"
    uint16_t ReadingNumber = 0;           // "Rec?", 37 "DLog"
    uint16_t StoredReadingWords[3] = {};  // "Dat?"
    float StoredReadingValues[2] = {};    // "Dat?"
    uint8_t StoredReadingByte = 0;        // "Dat?"
    int32_t NonHexReply = 0;              // 1 when a decoder found no value marker
    uint16_t FiveFreqSetPoints[5] = {};   // "Fav?", and SetFiveFreqSetPoints [nm]
    int32_t FiveFreqSetPointsNew = 0;     // 1 when a "Fav?" reply was decoded since the last get
    uint16_t WaveLength = 0;              // "SWL?", "SWL=" [nm]
    int32_t WaveLengthNew = 0;            // 1 when a wavelength reply was decoded since last get
    float CalDataValue = 0;               // 55 to 58: last calibration or gain table value
    uint8_t CalibrationMode = 0;          // "SCM=", "SCM?"
    float OffsetSlope[4] = {};            // "Xfr?" writes the first two
    uint16_t LinkStatus = 0;              // failure bits, link_status above

    // ---- Kept beside the fields above ----
    // 1 while the rest of an overlong reply line is skipped up to its carriage return: such a
    // line is dropped whole, never cut to fit LineBuffer.
    int32_t LineOverflow = 0;
};

}  // namespace tavrin
