/*
 * Zeroes memory byte by byte through volatile writes, which compilers must keep.
 */
#include "link/Wipe.h"

namespace tavrin {

void WipeBytes(void* bytes, size_t length)
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    for (size_t i = 0; i < length; ++i) {
        p[i] = 0;
    }
}

}  // namespace tavrin
