// The caller's program-data block (the vendor driver's layout, version 2) against the EEPROM
// image as libftdi decodes and builds it.
//
// Which fields an EEPROM holds depends on the chip:
// - every chip: vendor and product ID, bus current, self-powered and remote wake-up, and the
//   three strings;
// - every chip from the revision 4 (BM) family on: the isochronous, pull-down, serial-number
//   and USB-version settings, read for all of them and programmed for all but the R family,
//   whose own fields carry them;
// - the R family (the meter's adapter): the R fields, inverted signals and CBUS functions.
// The dual-channel fields stay 0. Plug-and-play reads as 1 and is not programmed: libftdi
// writes the flag but does not read it back. The manufacturer ID is not stored in the EEPROM:
// it is the prefix of the serial number (its leading letters), the way the vendor's tools
// number their adapters, and programming ignores it.
#pragma once

#include <ftdi.h>

#include "link/FtDriver.h"
#include "link/ProgramDataBlock.h"

namespace tavrin::ftdi {

// The block's string sizes and checks.
using program_data::HasTerminatedStrings;
using program_data::IsUsable;
using program_data::kDescriptionSize;
using program_data::kManufacturerIdSize;
using program_data::kManufacturerSize;
using program_data::kSerialNumberSize;

// Fills the block from the image libftdi has just decoded, keeping the caller's signatures,
// version and string pointers; the strings are copied bounded by their buffers.
FT_STATUS FillFromEeprom(ftdi_context* ftdi, FT_PROGRAM_DATA* data);

// Puts the block's fields into libftdi's decoded image, ready to be built. Fields the block
// does not describe keep their values. The block must be usable with terminated strings.
FT_STATUS ApplyToEeprom(ftdi_context* ftdi, const FT_PROGRAM_DATA& data);

}  // namespace tavrin::ftdi
