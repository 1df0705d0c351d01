// The program-data block of the adapter driver (TavrinProgramData, the driver's layout 2): how
// a caller prepares one, and what the driver asks of it before it fills the block from the
// adapter's EEPROM or programs the EEPROM from it. The library's meter records, its backends
// and the simulated adapters all hold a block to these rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "link/FtDriver.h"
#include "link/Text.h"

namespace tavrin::program_data {

// Sizes of the buffers that the block's four string pointers aim at, terminator included: the
// driver writes no more than this into each.
inline constexpr std::size_t kManufacturerSize = 32;
inline constexpr std::size_t kManufacturerIdSize = 16;
inline constexpr std::size_t kDescriptionSize = 64;
inline constexpr std::size_t kSerialNumberSize = 64;

// What a caller writes into a block before the driver fills it.
inline constexpr uint32_t kSignature1 = 0x00000000;
inline constexpr uint32_t kSignature2 = 0xFFFFFFFF;
inline constexpr uint32_t kLayoutVersion = 2;

// Prepares a block for the driver: the signatures, the layout version, and the four string
// pointers aimed at the caller's buffers, which must live as long as the block is used.
inline void Prepare(FT_PROGRAM_DATA& block, char (&manufacturer)[kManufacturerSize],
                    char (&manufacturerId)[kManufacturerIdSize],
                    char (&description)[kDescriptionSize], char (&serialNumber)[kSerialNumberSize])
{
    block.Signature1 = kSignature1;
    block.Signature2 = kSignature2;
    block.Version = kLayoutVersion;
    block.Manufacturer = manufacturer;
    block.ManufacturerId = manufacturerId;
    block.Description = description;
    block.SerialNumber = serialNumber;
}

// The four string pointers are set, so the driver can write the strings through them.
inline bool AimsAtBuffers(const FT_PROGRAM_DATA& block)
{
    return block.Manufacturer != nullptr && block.ManufacturerId != nullptr &&
           block.Description != nullptr && block.SerialNumber != nullptr;
}

// A block the driver fills or programs from: the driver's signatures and the four pointers.
inline bool IsUsable(const FT_PROGRAM_DATA* block)
{
    return block != nullptr && block->Signature1 == kSignature1 &&
           block->Signature2 == kSignature2 && AimsAtBuffers(*block);
}

// Each of the four strings ends within its buffer, as a block to be programmed must.
inline bool HasTerminatedStrings(const FT_PROGRAM_DATA& block)
{
    return ::strnlen(block.Manufacturer, kManufacturerSize) < kManufacturerSize &&
           ::strnlen(block.ManufacturerId, kManufacturerIdSize) < kManufacturerIdSize &&
           ::strnlen(block.Description, kDescriptionSize) < kDescriptionSize &&
           ::strnlen(block.SerialNumber, kSerialNumberSize) < kSerialNumberSize;
}

// The four strings of an adapter, as the driver hands them out.
struct AdapterStrings {
    std::string_view manufacturer;
    std::string_view manufacturerId;
    std::string_view description;
    std::string_view serialNumber;
};

// Fills a usable block as the driver does: every field from `numbers`, but the caller's own
// signatures, layout version and string pointers, and the strings copied through those
// pointers, each cut to its buffer.
inline void Fill(FT_PROGRAM_DATA& block, FT_PROGRAM_DATA numbers, const AdapterStrings& strings)
{
    numbers.Signature1 = block.Signature1;
    numbers.Signature2 = block.Signature2;
    numbers.Version = block.Version;
    numbers.Manufacturer = block.Manufacturer;
    numbers.ManufacturerId = block.ManufacturerId;
    numbers.Description = block.Description;
    numbers.SerialNumber = block.SerialNumber;
    block = numbers;
    CopyText(block.Manufacturer, kManufacturerSize, strings.manufacturer);
    CopyText(block.ManufacturerId, kManufacturerIdSize, strings.manufacturerId);
    CopyText(block.Description, kDescriptionSize, strings.description);
    CopyText(block.SerialNumber, kSerialNumberSize, strings.serialNumber);
}

}  // namespace tavrin::program_data
