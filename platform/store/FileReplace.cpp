/*
 * Reads a file up to a size limit, replaces one by rename, and creates a chain of directories. The
 * replacement keeps a fixed order of write, fsync, close, rename and directory flush, so the name
 * moves only to contents that have already been flushed. Failures come back as a state or as
 * false, without the errno behind them.
 */
#include "store/FileReplace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tavrin {

namespace {
// The file holds a few lines per meter; anything this large is not ours to rewrite.
constexpr off_t kLargestFile = 4 * 1024 * 1024;

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // A file directly under the root, such as "/a.ini", has its slash at 0, where the prefix
    // before the slash would be empty.
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    // write may take fewer bytes than asked: if 4 of 10 are taken, the next pass offers the 6 from
    // offset 4.
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// The rename itself reaches the disk only when its directory is flushed.
void SyncDirectory(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
}  // namespace

FileContents ReadWholeFile(const std::string& path)
{
    // The state starts as Failed, so the early returns below report failure without setting it.
    FileContents contents;
    // Non-blocking, so that a pipe put in the file's place cannot hang the caller; a regular
    // file reads the same either way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        contents.state = errno == ENOENT ? FileState::Missing : FileState::Failed;
        return contents;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestFile) {
        ::close(fd);
        return contents;
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // The limit is checked again here because the file can grow after fstat. Text gathered so
        // far is dropped, so a Failed result carries none.
        if (got < 0 ||
            contents.text.size() + static_cast<size_t>(got) > static_cast<size_t>(kLargestFile)) {
            ::close(fd);
            contents.text.clear();
            return contents;
        }
        if (got == 0) {
            break;
        }
        contents.text.append(buffer.data(), static_cast<size_t>(got));
    }
    ::close(fd);
    contents.state = FileState::Read;
    return contents;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& text)
{
    const std::string directory = DirectoryOf(path);
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary sits beside the target because rename cannot cross file systems. For
    // "/c/a.ini" the template is "/c/.a.ini.XXXXXX", and mkostemp fills in the X's in place.
    std::string temporary = directory + "/." + base + ".XXXXXX";
    // mkostemp creates the file readable and writable by its owner only.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncDirectory(directory);
    return true;
}

bool MakeDirectories(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    // The search starts at 1 to step over a leading slash: "/a/b" makes "/a" first, then the whole
    // path once slash is npos.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    // mkdir reports EEXIST for a plain file of that name too, so stat decides whether a directory
    // is really there.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace tavrin
