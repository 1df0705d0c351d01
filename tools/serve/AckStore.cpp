/*
 * Keeps the last acknowledged seq in a small text file across restarts. The constructor loads it,
 * and Save() compares the value in memory with the one last written.
 */
#include "serve/AckStore.h"

#include <charconv>
#include <fstream>
#include <string>

#include "service/Log.h"

namespace tavrin::serve {

using service::Log;

namespace fs = std::filesystem;

AckStore::AckStore(const fs::path& folder) : m_path(folder / "published")
{
    std::ifstream in(m_path);
    std::string text;
    std::getline(in, text);
    uint64_t seq = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seq);
    // The whole first line has to be a number: a missing file, an empty one or "12x" leaves both
    // values at 0.
    if (error == std::errc() && end == text.data() + text.size()) {
        m_acknowledged = m_saved = seq;
    }
}

void AckStore::Save()
{
    if (m_acknowledged == m_saved) {
        return;
    }
    const fs::path temporary = m_path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << m_acknowledged << '\n';
        if (!out.flush()) {
            Log("cannot write " + temporary.string() + ": the publisher may send readings again");
            return;
        }
    }
    std::error_code error;
    fs::rename(temporary, m_path, error);
    if (error) {
        Log("cannot replace " + m_path.string() + ": " + error.message());
        return;
    }
    // Set only after the rename, so a failed attempt is repeated at the next Save().
    m_saved = m_acknowledged;
}

}  // namespace tavrin::serve
