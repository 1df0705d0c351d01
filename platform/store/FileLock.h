// An advisory lock that serialises writers of one settings file across processes.
//
// The lock is taken on a file of its own beside the settings file: the settings file is
// replaced by a rename on every write, and a lock on the old file would not hold the new one.
// The lock goes with its descriptor, so it is released when the object goes or the process
// ends, whichever comes first.
#pragma once

#include <string>

namespace tavrin {

class FileLock {
public:
    // Waits until no other holder has the lock on that path; creates the lock file if needed.
    explicit FileLock(const std::string& lockPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace tavrin
