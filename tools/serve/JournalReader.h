// Reads a meter's journal from a given seq on, oldest first, across its day files, while the
// journal goes on growing. A line not yet written whole is left for a later call. Memory stays
// the size of a file buffer, whatever the length of the journal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>

#include "serve/Reading.h"

namespace tavrin::serve {

class JournalReader {
public:
    // The readings with a seq above `after`, from the journal in `folder`.
    JournalReader(std::filesystem::path folder, uint64_t after);

    // The next reading; nothing when the journal holds no further whole line yet.
    std::optional<Reading> Next();

private:
    bool OpenFirstFile();
    bool OpenNextFile();
    bool Open(const std::filesystem::path& file);

    std::filesystem::path m_folder;
    uint64_t m_after;              // the seq of the last reading handed out (or to start above)
    std::filesystem::path m_file;  // the day file being read; empty until one is open
    std::ifstream m_in;
    std::streamoff m_offset = 0;  // where the next unread line starts
    bool m_atEnd = false;         // the last read reached the end of the file
};

}  // namespace tavrin::serve
