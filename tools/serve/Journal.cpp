/*
 * Keeps a meter's readings in day files and numbers them without a gap or a repeat while it runs.
 * The constructor repairs the newest file and finds the last seq used; Append then picks the day
 * file, writes the line and only afterwards moves the seq on. Sync is a separate step for the
 * caller, and m_dirty remembers whether there is anything to sync.
 */
#include "serve/Journal.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "serve/JournalLine.h"
#include "service/Log.h"
#include "service/UtcTime.h"

namespace tavrin::serve {

using service::DayOf;
using service::Log;

namespace fs = std::filesystem;

namespace {

// The end of the last whole line: the size the file keeps when its torn last line is cut.
uint64_t WholeLinesEnd(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    uint64_t end = 0;
    uint64_t offset = 0;
    char buffer[65536];
    // The last block is usually short, which fails the read but still leaves bytes in gcount. For
    // "ab\ncd" the result is 3; without any line end it is 0.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                end = offset + i + 1;
            }
        }
        offset += got;
    }
    return end;
}

void CutTornLine(const fs::path& path)
{
    const uint64_t size = fs::file_size(path);
    if (size == 0) {
        return;
    }
    // Starts as a line end so that a failed read leaves the file uncut. The inner block closes the
    // stream before the file is resized.
    char last = '\n';
    {
        std::ifstream in(path, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(size - 1));
        in.get(last);
    }
    if (last == '\n') {
        return;
    }
    const uint64_t keep = WholeLinesEnd(path);
    fs::resize_file(path, keep);
    Log("journal " + path.string() + ": cut a torn last line (" + std::to_string(size - keep) +
        " bytes), left by a write that did not finish");
}

// The seq of the file's last readable line; 0 when it has none.
uint64_t LastSeqIn(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    uint64_t last = 0;
    for (std::string line; std::getline(in, line);) {
        if (const auto reading = ParseJournalLine(line)) {
            last = reading->seq;
        }
    }
    return last;
}

}  // namespace

std::vector<fs::path> JournalFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // <YYYY-MM-DD>.csv: the names sort as the days do.
        if (name.size() == 14 && name.substr(10) == ".csv" && entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

MeterJournal::MeterJournal(fs::path folder, uint64_t seqFloor) : m_folder(std::move(folder))
{
    std::error_code error;
    fs::create_directories(m_folder, error);
    if (!fs::is_directory(m_folder)) {
        throw std::runtime_error("cannot make the journal folder " + m_folder.string() + ": " +
                                 error.message());
    }
    const std::vector<fs::path> files = JournalFiles(m_folder);
    if (!files.empty()) {
        // Must come before LastSeqIn: a torn line can still parse, for example when 21.5 was cut
        // to 21. It also keeps the next line from being joined to the torn one.
        CutTornLine(files.back());
        m_day = files.back().stem().string();
    }
    // Goes back to older files while the newer ones hold only a header or unreadable lines.
    for (auto file = files.rbegin(); file != files.rend() && m_lastSeq == 0; ++file) {
        m_lastSeq = LastSeqIn(*file);
    }
    // With 120 as the last seq on disk and a floor of 125, the next reading gets 126, so a number
    // already sent is not used twice.
    m_lastSeq = std::max(m_lastSeq, seqFloor);
}

bool MeterJournal::OpenDay(const std::string& day, std::string& error)
{
    // Syncs the old day's file while it is still open, since a later Sync() reaches only the new
    // one.
    m_file.Sync();
    if (!m_file.Open(m_folder / (day + ".csv"), error)) {
        return false;
    }
    m_day = day;
    // An empty file, whether new or cut down to nothing, gets its header first.
    return m_file.Size() > 0 || m_file.Write(kJournalHeader, error);
}

bool MeterJournal::Append(Reading& reading, std::string& error)
{
    // A clock set back does not reopen an older day's file: the files stay in seq order.
    const std::string day = std::max(DayOf(reading.time), m_day);
    if ((!m_file.IsOpen() || day != m_day) && !OpenDay(day, error)) {
        // m_day may already be set when the header fails. Closing makes the next Append go through
        // OpenDay again instead of writing to a file without a header.
        m_file.Close();
        return false;
    }
    reading.seq = m_lastSeq + 1;
    if (!m_file.Write(JournalLine(reading), error)) {
        return false;
    }
    m_lastSeq = reading.seq;
    m_dirty = true;
    return true;
}

bool MeterJournal::Sync()
{
    if (!m_dirty) {
        return true;
    }
    // A failed sync leaves the flag set, so the next call tries again.
    m_dirty = !m_file.Sync();
    return !m_dirty;
}

}  // namespace tavrin::serve
