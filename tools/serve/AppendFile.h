// A file that only grows: each Write() is one write call at its end, so a reader or a crash
// sees a line whole or not at all (a write cut short by a full disk is taken back). The
// system calls live in AppendFile.cpp (POSIX) and AppendFileWindows.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin::serve {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens `path` for appending, creating it (readable by its owner and group only). False with
    // the system's reason in `error` when that fails.
    bool Open(const std::filesystem::path& path, std::string& error);
    bool Write(std::string_view bytes, std::string& error);
    // Puts what was written on disk; a file just created gets its folder entry synced too.
    bool Sync();
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    uint64_t Size() const { return m_size; }

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    bool m_created = false;  // the folder entry is not on disk yet
    std::filesystem::path m_path;
};

}  // namespace tavrin::serve
