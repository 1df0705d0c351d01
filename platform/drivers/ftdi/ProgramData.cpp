/*
 * Translates between the EEPROM values in libftdi's context and the driver's FT_PROGRAM_DATA
 * block, in both directions. Filling needs a context whose image has been read and decoded.
 * Applying changes the context only; the port afterwards builds the image and writes it to the
 * chip. The chip type in the context decides which groups of fields take part, and both directions
 * walk the same two tables for the R chip's inverted signals and CBUS pins, so a new entry there
 * serves reading and programming alike.
 */
#include "drivers/ftdi/ProgramData.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "link/Text.h"

namespace tavrin::ftdi {

namespace {

// The R family's endpoints carry 64-byte packets.
constexpr uint8_t kREndpointSize = 64;
// The bus current fits the EEPROM's one byte of 2 mA units; USB allows 500 mA.
constexpr uint16_t kMaxBusCurrent = 500;

// A value that libftdi does not supply reads as 0, so callers cannot tell it from a stored 0.
int Get(ftdi_context* ftdi, ftdi_eeprom_value name)
{
    int value = 0;
    return ftdi_get_eeprom_value(ftdi, name, &value) == 0 ? value : 0;
}

// Brings any nonzero value down to 1, which matters for settings held as a bit mask, such as
// USE_USB_VERSION.
uint8_t Flag(ftdi_context* ftdi, ftdi_eeprom_value name)
{
    return Get(ftdi, name) != 0 ? 1 : 0;
}

bool Set(ftdi_context* ftdi, ftdi_eeprom_value name, int value)
{
    return ftdi_set_eeprom_value(ftdi, name, value) == 0;
}

// The vendor's tools number adapters with a letter prefix, the manufacturer ID, then digits.
std::string ManufacturerIdOf(const char* serialNumber)
{
    std::string prefix;
    // The size limit leaves room for a terminator. "AB12CD" gives "AB": the first character that
    // is not a letter ends the prefix, and a serial number that starts with a digit gives an empty
    // one.
    for (const char* c = serialNumber; *c != '\0' && prefix.size() < kManufacturerIdSize - 1; ++c) {
        // The cast is needed because isalpha is undefined for negative char values.
        if (std::isalpha(static_cast<unsigned char>(*c)) == 0) {
            break;
        }
        prefix += *c;
    }
    return prefix;
}

// Ties a field of the block to its bit in the single INVERT value.
struct InvertBit {
    uint8_t FT_PROGRAM_DATA::*field;
    int bit;
};
constexpr InvertBit kInvertBits[] = {
    {&FT_PROGRAM_DATA::InvertTXD, INVERT_TXD}, {&FT_PROGRAM_DATA::InvertRXD, INVERT_RXD},
    {&FT_PROGRAM_DATA::InvertRTS, INVERT_RTS}, {&FT_PROGRAM_DATA::InvertCTS, INVERT_CTS},
    {&FT_PROGRAM_DATA::InvertDTR, INVERT_DTR}, {&FT_PROGRAM_DATA::InvertDSR, INVERT_DSR},
    {&FT_PROGRAM_DATA::InvertDCD, INVERT_DCD}, {&FT_PROGRAM_DATA::InvertRI, INVERT_RI},
};

struct CbusPin {
    uint8_t FT_PROGRAM_DATA::*field;
    ftdi_eeprom_value value;
};
constexpr CbusPin kCbusPins[] = {
    {&FT_PROGRAM_DATA::Cbus0, CBUS_FUNCTION_0}, {&FT_PROGRAM_DATA::Cbus1, CBUS_FUNCTION_1},
    {&FT_PROGRAM_DATA::Cbus2, CBUS_FUNCTION_2}, {&FT_PROGRAM_DATA::Cbus3, CBUS_FUNCTION_3},
    {&FT_PROGRAM_DATA::Cbus4, CBUS_FUNCTION_4},
};

void FillRFields(ftdi_context* ftdi, FT_PROGRAM_DATA& data)
{
    data.UseExtOsc = Flag(ftdi, EXTERNAL_OSCILLATOR);
    data.HighDriveIOs = Flag(ftdi, HIGH_CURRENT);
    data.EndpointSize = kREndpointSize;
    data.PullDownEnableR = Flag(ftdi, SUSPEND_PULL_DOWNS);
    data.SerNumEnableR = Flag(ftdi, USE_SERIAL);
    // One value carries all the signals: INVERT_TXD | INVERT_RTS sets InvertTXD and InvertRTS to 1
    // and the other fields to 0.
    const int invert = Get(ftdi, INVERT);
    for (const InvertBit& signal : kInvertBits) {
        data.*signal.field = (invert & signal.bit) != 0 ? 1 : 0;
    }
    for (const CbusPin& pin : kCbusPins) {
        data.*pin.field = static_cast<uint8_t>(Get(ftdi, pin.value));
    }
    // An R chip's EEPROM names the host driver it wants; the others are virtual ports.
    data.RIsD2XX = Get(ftdi, CHANNEL_A_DRIVER) == DRIVER_VCP ? 0 : 1;
}

bool ApplyRFields(ftdi_context* ftdi, const FT_PROGRAM_DATA& data)
{
    // The mask is built from zero, not from the context's present value, so a field of 0 also ends
    // an inversion that the EEPROM held before.
    int invert = 0;
    for (const InvertBit& signal : kInvertBits) {
        if (data.*signal.field != 0) {
            invert |= signal.bit;
        }
    }
    bool applied = Set(ftdi, SUSPEND_PULL_DOWNS, data.PullDownEnableR != 0) &&
                   Set(ftdi, USE_SERIAL, data.SerNumEnableR != 0) &&
                   Set(ftdi, HIGH_CURRENT, data.HighDriveIOs != 0) &&
                   Set(ftdi, EXTERNAL_OSCILLATOR, data.UseExtOsc != 0) &&
                   Set(ftdi, INVERT, invert) &&
                   Set(ftdi, CHANNEL_A_DRIVER, data.RIsD2XX != 0 ? 0 : DRIVER_VCP);
    for (const CbusPin& pin : kCbusPins) {
        // Testing applied first skips the remaining pins once a setting has been refused.
        applied = applied && Set(ftdi, pin.value, data.*pin.field);
    }
    return applied;
}

bool ApplyRevision4Fields(ftdi_context* ftdi, const FT_PROGRAM_DATA& data)
{
    // USE_USB_VERSION takes its bit mask where the other switches take 0 or 1.
    return Set(ftdi, IN_IS_ISOCHRONOUS, data.IsoIn != 0) &&
           Set(ftdi, OUT_IS_ISOCHRONOUS, data.IsoOut != 0) &&
           Set(ftdi, SUSPEND_PULL_DOWNS, data.PullDownEnable != 0) &&
           Set(ftdi, USE_SERIAL, data.SerNumEnable != 0) &&
           Set(ftdi, USE_USB_VERSION, data.USBVersionEnable != 0 ? USE_USB_VERSION_BIT : 0) &&
           Set(ftdi, USB_VERSION, data.USBVersion);
}

}  // namespace

FT_STATUS FillFromEeprom(ftdi_context* ftdi, FT_PROGRAM_DATA* data)
{
    char manufacturer[kManufacturerSize] = {};
    char description[kDescriptionSize] = {};
    char serialNumber[kSerialNumberSize] = {};
    if (ftdi_eeprom_get_strings(ftdi, manufacturer, sizeof manufacturer, description,
                                sizeof description, serialNumber, sizeof serialNumber) != 0) {
        return FT_EEPROM_READ_FAILED;
    }

    // Starts zeroed, so the groups that a chip type skips below stay 0, and the caller's block is
    // not touched before the strings have been read.
    FT_PROGRAM_DATA filled{};
    filled.VendorId = static_cast<uint16_t>(Get(ftdi, VENDOR_ID));
    filled.ProductId = static_cast<uint16_t>(Get(ftdi, PRODUCT_ID));
    filled.MaxPower = static_cast<uint16_t>(Get(ftdi, MAX_POWER));
    filled.PnP = 1;
    filled.SelfPowered = Flag(ftdi, SELF_POWERED);
    filled.RemoteWakeup = Flag(ftdi, REMOTE_WAKEUP);
    // An R chip passes this test and the next, so its pull-down and serial-number switches appear
    // both in the revision 4 fields and in the R fields.
    if (ftdi->type != TYPE_AM) {
        filled.Rev4 = 1;
        filled.IsoIn = Flag(ftdi, IN_IS_ISOCHRONOUS);
        filled.IsoOut = Flag(ftdi, OUT_IS_ISOCHRONOUS);
        filled.PullDownEnable = Flag(ftdi, SUSPEND_PULL_DOWNS);
        filled.SerNumEnable = Flag(ftdi, USE_SERIAL);
        filled.USBVersionEnable = Flag(ftdi, USE_USB_VERSION);
        filled.USBVersion = static_cast<uint16_t>(Get(ftdi, USB_VERSION));
    }
    if (ftdi->type == TYPE_R) {
        FillRFields(ftdi, filled);
    }

    program_data::Fill(*data, filled,
                       {FieldText(manufacturer), ManufacturerIdOf(serialNumber),
                        FieldText(description), FieldText(serialNumber)});
    return FT_OK;
}

FT_STATUS ApplyToEeprom(ftdi_context* ftdi, const FT_PROGRAM_DATA& data)
{
    // Checked before the context is changed. The limit of 500 mA makes 250 units of 2 mA, which
    // one byte holds.
    if (data.MaxPower > kMaxBusCurrent) {
        return FT_INVALID_PARAMETER;
    }
    // The strings first: setting a serial number also switches its use on, which the block's
    // own serial-number setting may then switch off again.
    bool applied = ftdi_eeprom_set_strings(ftdi, data.Manufacturer, data.Description,
                                           data.SerialNumber) == 0 &&
                   Set(ftdi, VENDOR_ID, data.VendorId) && Set(ftdi, PRODUCT_ID, data.ProductId) &&
                   Set(ftdi, MAX_POWER, data.MaxPower) &&
                   Set(ftdi, SELF_POWERED, data.SelfPowered != 0) &&
                   Set(ftdi, REMOTE_WAKEUP, data.RemoteWakeup != 0);
    // For an R chip only the R fields count: PullDownEnable and SerNumEnable are ignored in favour
    // of PullDownEnableR and SerNumEnableR. An AM chip gets just the common settings above.
    if (ftdi->type == TYPE_R) {
        applied = applied && ApplyRFields(ftdi, data);
    } else if (ftdi->type != TYPE_AM) {
        applied = applied && ApplyRevision4Fields(ftdi, data);
    }
    // After a refusal the context may hold part of the block. ProgramEeprom then returns before it
    // builds an image, so none of it reaches the chip.
    return applied ? FT_OK : FT_INVALID_PARAMETER;
}

}  // namespace tavrin::ftdi
