// A meter's journal on disk: the source of truth for its readings and the publisher's outbox.
//
// One CSV file per UTC day, <folder>/<YYYY-MM-DD>.csv, with a header line. A reading is one
// line written in one write call, so a killed process leaves every line it wrote whole; the
// file is synced on the host's schedule, so a power cut loses at most the lines since the last
// sync. A crash in the middle of a write (a full disk, a power cut) can leave a torn last line:
// opening the journal cuts it and says so in the log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "serve/AppendFile.h"
#include "serve/Reading.h"

namespace tavrin::serve {

// The day files of a meter's journal, oldest first.
std::vector<std::filesystem::path> JournalFiles(const std::filesystem::path& folder);

class MeterJournal {
public:
    // Opens the journal in `folder`, made when missing. `seqFloor` is the last seq that has
    // left the station already: seq goes on above it even when the lines up to it were lost.
    // Throws std::runtime_error when the folder cannot be made or read.
    MeterJournal(std::filesystem::path folder, uint64_t seqFloor);

    const std::filesystem::path& Folder() const { return m_folder; }
    // The seq of the last reading in the journal; 0 while it holds none.
    uint64_t LastSeq() const { return m_lastSeq; }

    // Gives the reading the next seq and appends its line. False, with the reason in `error`,
    // when the line could not be written: the seq is then not used.
    bool Append(Reading& reading, std::string& error);
    // Puts the lines written since the last call on disk.
    bool Sync();

private:
    bool OpenDay(const std::string& day, std::string& error);

    std::filesystem::path m_folder;
    uint64_t m_lastSeq = 0;
    std::string m_day;  // the day of the open file; a reading never goes to an older file
    AppendFile m_file;
    bool m_dirty = false;  // lines written since the last sync
};

}  // namespace tavrin::serve
