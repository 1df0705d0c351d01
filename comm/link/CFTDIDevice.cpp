#include "link/CFTDIDevice.h"

namespace tavrin {

CFTDIDevice::CFTDIDevice()
{
    // The driver fills the program-data block in place, strings included, so its four
    // pointers aim at this record's own text fields for the record's whole life.
    program_data::Prepare(ProgramData, Manufacturer, ManufacturerId, Description, SerialNumber);
}

}  // namespace tavrin
