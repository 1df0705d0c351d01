#include "serve/JournalReader.h"

#include <string>

#include "serve/Journal.h"
#include "serve/JournalLine.h"

namespace tavrin::serve {

namespace fs = std::filesystem;

namespace {

// The seq of the file's first readable line; nothing when it has none.
std::optional<uint64_t> FirstSeqIn(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (const auto reading = ParseJournalLine(line)) {
            return reading->seq;
        }
    }
    return std::nullopt;
}

}  // namespace

JournalReader::JournalReader(fs::path folder, uint64_t after)
    : m_folder(std::move(folder)), m_after(after)
{}

bool JournalReader::Open(const fs::path& file)
{
    m_in.close();
    m_in.clear();
    m_in.open(file, std::ios::binary);
    m_file = file;
    m_offset = 0;
    m_atEnd = false;
    return m_in.is_open();
}

// The last file that starts at or before the wanted seq holds it; a later one cannot.
bool JournalReader::OpenFirstFile()
{
    const auto files = JournalFiles(m_folder);
    if (files.empty()) {
        return false;
    }
    fs::path start = files.front();
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        const auto first = FirstSeqIn(*file);
        if (first && *first <= m_after + 1) {
            start = *file;
            break;
        }
    }
    return Open(start);
}

bool JournalReader::OpenNextFile()
{
    for (const fs::path& file : JournalFiles(m_folder)) {
        if (file.filename() > m_file.filename()) {
            return Open(file);
        }
    }
    return false;
}

std::optional<Reading> JournalReader::Next()
{
    if (m_file.empty() && !OpenFirstFile()) {
        return std::nullopt;
    }
    while (true) {
        if (m_atEnd) {
            // The writer may have added lines since: read on from the last whole line.
            m_in.clear();
            m_in.seekg(m_offset);
            m_atEnd = false;
        }
        std::string line;
        std::getline(m_in, line);
        if (m_in.eof() || m_in.fail()) {
            // A line without its end is still being written (or was torn): not yet.
            m_atEnd = true;
            if (!OpenNextFile()) {
                return std::nullopt;
            }
            continue;
        }
        m_offset += static_cast<std::streamoff>(line.size() + 1);
        auto reading = ParseJournalLine(line);
        if (reading && reading->seq > m_after) {
            m_after = reading->seq;
            return reading;
        }
    }
}

}  // namespace tavrin::serve
