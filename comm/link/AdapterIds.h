// The USB identities of the meter's adapter.
//
// A meter's adapter shows the adapter vendor's ID with the meter's own product ID. A service
// bench re-programs adapters in program mode, where the library also takes the vendor's
// generic serial product and, from any vendor, the product IDs reserved for the meter family.
// Backends that find adapters themselves list the union of both sets, so that nothing the
// library might accept is left out and nothing else is touched.
#pragma once

#include <cstdint>

namespace tavrin::adapter_ids {

inline constexpr uint16_t kAdapterVendorId = 0x0403;
inline constexpr uint16_t kMeterProductId = 0xB89C;
// Accepted only in program mode.
inline constexpr uint16_t kGenericSerialProductId = 0x6001;
inline constexpr uint16_t kFirstServiceProductId = 0xB898;
inline constexpr uint16_t kLastServiceProductId = 0xB89F;

// The meter's own adapter, the only one taken outside program mode.
constexpr bool IsMeterAdapter(uint16_t vendorId, uint16_t productId)
{
    return vendorId == kAdapterVendorId && productId == kMeterProductId;
}

// The adapters that program mode takes instead.
constexpr bool IsProgramModeAdapter(uint16_t vendorId, uint16_t productId)
{
    return (vendorId == kAdapterVendorId && productId == kGenericSerialProductId) ||
           (productId >= kFirstServiceProductId && productId <= kLastServiceProductId);
}

// Every adapter the library may take, in either mode.
constexpr bool IsAnyMeterAdapter(uint16_t vendorId, uint16_t productId)
{
    return IsMeterAdapter(vendorId, productId) || IsProgramModeAdapter(vendorId, productId);
}

}  // namespace tavrin::adapter_ids
