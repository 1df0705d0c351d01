#include "Eeprom.h"

#include <cstring>
#include <optional>

namespace tavrin::sim {

namespace {

constexpr uint32_t kSignature1 = 0x00000000;
constexpr uint32_t kSignature2 = 0xFFFFFFFF;

bool HasSignatures(const FT_PROGRAM_DATA* data)
{
    return data != nullptr && data->Signature1 == kSignature1 && data->Signature2 == kSignature2 &&
           data->Manufacturer != nullptr && data->ManufacturerId != nullptr &&
           data->Description != nullptr && data->SerialNumber != nullptr;
}

void CopyOut(const std::string& text, char* buffer, std::size_t size)
{
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// The text of a caller's buffer, when it ends within size.
std::optional<std::string> CopyIn(const char* buffer, std::size_t size)
{
    const void* end = std::memchr(buffer, '\0', size);
    if (end == nullptr) {
        return std::nullopt;
    }
    return std::string(buffer, static_cast<const char*>(end));
}

}  // namespace

EepromImage MakeEeprom(uint16_t vendorId, uint16_t productId, std::string manufacturer,
                       std::string manufacturerId, std::string description,
                       std::string serialNumber)
{
    EepromImage image;
    FT_PROGRAM_DATA& n = image.numbers;
    n.Signature1 = kSignature1;
    n.Signature2 = kSignature2;
    n.Version = 2;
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
    image.manufacturer = std::move(manufacturer).substr(0, kManufacturerSize - 1);
    image.manufacturerId = std::move(manufacturerId).substr(0, kManufacturerIdSize - 1);
    image.description = std::move(description).substr(0, kDescriptionSize - 1);
    image.serialNumber = std::move(serialNumber).substr(0, kSerialNumberSize - 1);
    return image;
}

FT_STATUS ReadEeprom(const EepromImage& image, FT_PROGRAM_DATA* data)
{
    if (!HasSignatures(data)) {
        return FT_INVALID_PARAMETER;
    }
    // The caller keeps its own signatures, version and string pointers.
    FT_PROGRAM_DATA filled = image.numbers;
    filled.Signature1 = data->Signature1;
    filled.Signature2 = data->Signature2;
    filled.Version = data->Version;
    filled.Manufacturer = data->Manufacturer;
    filled.ManufacturerId = data->ManufacturerId;
    filled.Description = data->Description;
    filled.SerialNumber = data->SerialNumber;
    *data = filled;
    CopyOut(image.manufacturer, data->Manufacturer, kManufacturerSize);
    CopyOut(image.manufacturerId, data->ManufacturerId, kManufacturerIdSize);
    CopyOut(image.description, data->Description, kDescriptionSize);
    CopyOut(image.serialNumber, data->SerialNumber, kSerialNumberSize);
    return FT_OK;
}

FT_STATUS ProgramEeprom(const FT_PROGRAM_DATA* data, EepromImage& image)
{
    if (!HasSignatures(data)) {
        return FT_INVALID_PARAMETER;
    }
    auto manufacturer = CopyIn(data->Manufacturer, kManufacturerSize);
    auto manufacturerId = CopyIn(data->ManufacturerId, kManufacturerIdSize);
    auto description = CopyIn(data->Description, kDescriptionSize);
    auto serialNumber = CopyIn(data->SerialNumber, kSerialNumberSize);
    if (!manufacturer || !manufacturerId || !description || !serialNumber) {
        return FT_INVALID_PARAMETER;
    }
    image.numbers = *data;
    image.numbers.Manufacturer = nullptr;
    image.numbers.ManufacturerId = nullptr;
    image.numbers.Description = nullptr;
    image.numbers.SerialNumber = nullptr;
    image.manufacturer = std::move(*manufacturer);
    image.manufacturerId = std::move(*manufacturerId);
    image.description = std::move(*description);
    image.serialNumber = std::move(*serialNumber);
    return FT_OK;
}

}  // namespace tavrin::sim
