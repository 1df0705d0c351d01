/*
 * Builds, reads and programs the simulated adapter's EEPROM through plain functions on an image
 * that the caller owns. Numbers and strings are held apart: reading joins them in the caller's
 * block, programming separates them again. Both check the block first, so a refused call copies
 * nothing.
 */
#include "Eeprom.h"

#include "link/ProgramDataBlock.h"

namespace tavrin::sim {

using namespace program_data;

EepromImage MakeEeprom(uint16_t vendorId, uint16_t productId, std::string manufacturer,
                       std::string manufacturerId, std::string description,
                       std::string serialNumber)
{
    EepromImage image;
    FT_PROGRAM_DATA& n = image.numbers;
    n.Signature1 = kSignature1;
    n.Signature2 = kSignature2;
    n.Version = kLayoutVersion;
    n.VendorId = vendorId;
    n.ProductId = productId;
    n.MaxPower = 90;
    n.PnP = 1;
    n.SelfPowered = 0;
    n.RemoteWakeup = 0;
    n.Rev4 = 1;
    n.SerNumEnable = 1;
    n.USBVersionEnable = 1;
    n.USBVersion = 0x0200;
    n.EndpointSize = 64;
    n.SerNumEnableR = 1;
    n.Cbus0 = 3;  // receive LED
    n.Cbus1 = 2;  // transmit LED
    n.Cbus2 = 0;
    n.Cbus3 = 1;
    n.Cbus4 = 5;
    n.RIsD2XX = 1;
    // Each string is cut to one character less than its buffer, which leaves room for the
    // terminating null when it is read back.
    image.manufacturer = std::move(manufacturer).substr(0, kManufacturerSize - 1);
    image.manufacturerId = std::move(manufacturerId).substr(0, kManufacturerIdSize - 1);
    image.description = std::move(description).substr(0, kDescriptionSize - 1);
    image.serialNumber = std::move(serialNumber).substr(0, kSerialNumberSize - 1);
    return image;
}

FT_STATUS ReadEeprom(const EepromImage& image, FT_PROGRAM_DATA* data)
{
    if (!IsUsable(data)) {
        return FT_INVALID_PARAMETER;
    }
    Fill(*data, image.numbers,
         {image.manufacturer, image.manufacturerId, image.description, image.serialNumber});
    return FT_OK;
}

FT_STATUS ProgramEeprom(const FT_PROGRAM_DATA* data, EepromImage& image)
{
    // An unterminated string has to be refused here, because the string assignments below read up
    // to the null.
    if (!IsUsable(data) || !HasTerminatedStrings(*data)) {
        return FT_INVALID_PARAMETER;
    }
    image.numbers = *data;
    // The assignment above also copied the caller's pointers; they are cleared so that the image
    // does not refer to buffers it does not own.
    image.numbers.Manufacturer = nullptr;
    image.numbers.ManufacturerId = nullptr;
    image.numbers.Description = nullptr;
    image.numbers.SerialNumber = nullptr;
    image.manufacturer = data->Manufacturer;
    image.manufacturerId = data->ManufacturerId;
    image.description = data->Description;
    image.serialNumber = data->SerialNumber;
    return FT_OK;
}

}  // namespace tavrin::sim
