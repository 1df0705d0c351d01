// The last seq of a meter that the broker acknowledged, kept in the meter's journal folder
// (file "published"), so that a restart publishes from the next one on. It is saved now and
// then rather than at every acknowledgement: after a crash, a few readings go out again, and
// subscribers drop the copies by station, serial number and seq.
#pragma once

#include <cstdint>
#include <filesystem>

namespace tavrin::serve {

class AckStore {
public:
    explicit AckStore(const std::filesystem::path& folder);

    uint64_t Acknowledged() const { return m_acknowledged; }
    void Acknowledge(uint64_t seq) { m_acknowledged = seq; }
    // Writes the file when the value changed since it was last written: a temporary file, then
    // renamed over the old one, so the file always holds a whole number.
    void Save();

private:
    std::filesystem::path m_path;
    uint64_t m_acknowledged = 0;
    uint64_t m_saved = 0;
};

}  // namespace tavrin::serve
