// What a driver listing call asks for, read from its flags.
//
// The library lists adapters in two ways only: the number of adapters, and the serial number
// of the adapter at an index. The backends read the flags here (through link/driver/DriverBase.h)
// and so does the tests' scripted driver, so that all of them take the same two requests and
// answer anything else (a listing by description or location, a mix of flags) alike, with
// FT_NOT_SUPPORTED.
#pragma once

#include "link/FtDriver.h"

namespace tavrin {

enum class ListingRequest {
    Count,         // arg1: address of the count
    SerialNumber,  // arg1: the index as a value; arg2: a buffer of 64 bytes
    Unsupported,
};

constexpr ListingRequest ReadListingFlags(DWORD flags)
{
    if (flags == FT_LIST_NUMBER_ONLY) {
        return ListingRequest::Count;
    }
    if (flags == (FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER)) {
        return ListingRequest::SerialNumber;
    }
    return ListingRequest::Unsupported;
}

}  // namespace tavrin
