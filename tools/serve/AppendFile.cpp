/*
 * Appends to a file through POSIX calls and tracks its length. Open() sets m_size, Write()
 * advances it only after a complete write, and Sync() flushes the data and, for a new file, the
 * folder.
 */
#include "serve/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Has to come before the open, which creates the file.
    const bool existed = std::filesystem::exists(path);
    m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (m_fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    m_size = ::fstat(m_fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    m_created = !existed;
    m_path = path;
    return true;
}

bool AppendFile::Write(std::string_view bytes, std::string& error)
{
    const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
    if (written == static_cast<ssize_t>(bytes.size())) {
        m_size += bytes.size();
        return true;
    }
    error = written < 0 ? std::strerror(errno) : "the disk took only part of the line";
    // m_size is still the length before this write: if 30 of 80 bytes reach a file of 100, it is
    // cut back to 100.
    if (written > 0 && ::ftruncate(m_fd, static_cast<off_t>(m_size)) != 0) {
        error += "; the part could not be taken back";
    }
    return false;
}

bool AppendFile::Sync()
{
    if (m_fd < 0) {
        return true;
    }
    bool synced = ::fdatasync(m_fd) == 0;
    if (m_created) {
        const int folder = ::open(m_path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            synced = ::fsync(folder) == 0 && synced;
            ::close(folder);
        }
        // Stays set after a failed sync, so the next call tries the folder again.
        m_created = !synced;
    }
    return synced;
}

void AppendFile::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

}  // namespace tavrin::serve
