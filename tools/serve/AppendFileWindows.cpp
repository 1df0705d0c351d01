/*
 * Appends to a file through the Windows C runtime's descriptor calls and tracks its length, which
 * Write() needs to undo a partial write.
 */
#include "serve/AppendFile.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tavrin::serve {

AppendFile::~AppendFile()
{
    Close();
}

bool AppendFile::Open(const std::filesystem::path& path, std::string& error)
{
    Close();
    // Binary mode keeps "\n" from becoming "\r\n" on disk, which would put m_size out of step with
    // the file.
    m_fd = ::_wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
    if (m_fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The offset of the end is the file's present length; a failed seek gives -1 and counts as 0.
    const long long size = ::_lseeki64(m_fd, 0, SEEK_END);
    m_size = size > 0 ? static_cast<uint64_t>(size) : 0;
    m_path = path;
    return true;
}

bool AppendFile::Write(std::string_view bytes, std::string& error)
{
    const int written = ::_write(m_fd, bytes.data(), static_cast<unsigned>(bytes.size()));
    if (written == static_cast<int>(bytes.size())) {
        m_size += bytes.size();
        return true;
    }
    error = written < 0 ? std::strerror(errno) : "the disk took only part of the line";
    // Only a partial write needs undoing, back to the length before it.
    if (written > 0 && ::_chsize_s(m_fd, static_cast<long long>(m_size)) != 0) {
        error += "; the part could not be taken back";
    }
    return false;
}

// NTFS keeps a new file's folder entry with the file's own metadata: committing the file is
// enough.
bool AppendFile::Sync()
{
    // With no file open there is nothing to commit, which counts as success.
    return m_fd < 0 || ::_commit(m_fd) == 0;
}

void AppendFile::Close()
{
    if (m_fd >= 0) {
        ::_close(m_fd);
        m_fd = -1;
    }
}

}  // namespace tavrin::serve
