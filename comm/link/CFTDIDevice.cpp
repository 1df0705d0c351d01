#include "link/CFTDIDevice.h"

namespace tavrin {

CFTDIDevice::CFTDIDevice()
{
    // The driver fills the program-data block in place, strings included, so its four
    // pointers aim at this record's own text fields for the record's whole life.
    ProgramData.Signature1 = 0x00000000;
    ProgramData.Signature2 = 0xFFFFFFFF;
    ProgramData.Version = 2;
    ProgramData.Manufacturer = Manufacturer;
    ProgramData.ManufacturerId = ManufacturerId;
    ProgramData.Description = Description;
    ProgramData.SerialNumber = SerialNumber;
}

}  // namespace tavrin
