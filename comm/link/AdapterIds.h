// The USB identities of the meter's adapter, and which of them the library, the backends and
// the tavrin tool's doctor take.
//
// A meter's adapter shows the adapter vendor's ID with the meter's own product ID. A service
// bench re-programs adapters in program mode, where the library also takes the vendor's
// generic serial product and, from any vendor, the product IDs reserved for the meter family.
// Each rule below is the only place its reader looks: the library (link/SerialLink.cpp), the
// backends that find adapters themselves (tty, ftdi) and the doctor each name theirs.
#pragma once

#include <cstdint>

namespace tavrin::adapter_ids {

inline constexpr uint16_t kAdapterVendorId = 0x0403;
inline constexpr uint16_t kMeterProductId = 0xB89C;
// Accepted only in program mode.
inline constexpr uint16_t kGenericSerialProductId = 0x6001;
inline constexpr uint16_t kFirstServiceProductId = 0xB898;
inline constexpr uint16_t kLastServiceProductId = 0xB89F;

// A product ID reserved for the meter family, whoever the vendor.
constexpr bool IsServiceProduct(uint16_t productId)
{
    return productId >= kFirstServiceProductId && productId <= kLastServiceProductId;
}

// The meter's own adapter: the only one the library takes outside program mode.
constexpr bool IsMeterAdapter(uint16_t vendorId, uint16_t productId)
{
    return vendorId == kAdapterVendorId && productId == kMeterProductId;
}

// The adapters the library takes in program mode instead.
constexpr bool IsProgramModeAdapter(uint16_t vendorId, uint16_t productId)
{
    return (vendorId == kAdapterVendorId && productId == kGenericSerialProductId) ||
           IsServiceProduct(productId);
}

// Every adapter the library may take, in either mode: what the ftdi backend lists.
constexpr bool IsAnyMeterAdapter(uint16_t vendorId, uint16_t productId)
{
    return IsMeterAdapter(vendorId, productId) || IsProgramModeAdapter(vendorId, productId);
}

// What the tty backend lists: every adapter of the adapter vendor, whatever its product (the
// kernel's serial driver serves them all alike, and the library then reads the identity it
// takes from the adapter's EEPROM), and the meter family's products from any vendor.
constexpr bool IsAdapterVendorOrServiceProduct(uint16_t vendorId, uint16_t productId)
{
    return vendorId == kAdapterVendorId || IsServiceProduct(productId);
}

// What the doctor reports as a meter on the bus: the meter's own adapter and the meter
// family's products. The generic serial product is left out: it is not told apart from any
// other serial cable.
constexpr bool IsMeterOrServiceAdapter(uint16_t vendorId, uint16_t productId)
{
    return IsMeterAdapter(vendorId, productId) || IsServiceProduct(productId);
}

}  // namespace tavrin::adapter_ids
