// Wiping of buffers that held a secret (the frame of the service password).
#pragma once

#include <cstddef>

namespace tavrin {

// Overwrites a buffer in a way the optimiser may not drop.
void WipeBytes(void* bytes, size_t length);

// Wipes a buffer when the scope ends, however it ends (an exception from the driver too).
class WipeOnExit {
public:
    WipeOnExit(void* bytes, size_t length) : m_bytes(bytes), m_length(length) {}
    ~WipeOnExit() { WipeBytes(m_bytes, m_length); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    void* m_bytes;
    size_t m_length;
};

}  // namespace tavrin
