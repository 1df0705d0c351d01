// The POSIX side of the trace output: a file descriptor and write(2).
#include "trace/TraceOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tavrin {

namespace {

// Writes straight to a descriptor without a buffer, and closes it only when told that it owns it.
class DescriptorOutput final : public TraceOutput {
public:
    // `owned`: the output closes the descriptor when it goes.
    DescriptorOutput(int fd, bool owned) : m_fd(fd), m_owned(owned) {}
    ~DescriptorOutput() override
    {
        if (m_owned) {
            ::close(m_fd);
        }
    }
    // A copy of an owning output would close the same descriptor a second time, perhaps after the
    // number had been reused.
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    void Write(std::string_view bytes) override
    {
        // A short write drops the part already sent and continues with the rest.
        while (!bytes.empty()) {
            const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }

private:
    int m_fd;
    bool m_owned;
};

}  // namespace

std::unique_ptr<TraceOutput> StandardErrorOutput()
{
    // Not owned, so the process keeps its stderr when the sink goes.
    return std::make_unique<DescriptorOutput>(STDERR_FILENO, false);
}

std::unique_ptr<TraceOutput> AppendingFileOutput(const std::string& path, std::string& whyNot)
{
    // O_APPEND moves each write to the current end of the file; the mode applies only when the
    // file is created here.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        whyNot = std::generic_category().message(errno);
        return nullptr;
    }
    return std::make_unique<DescriptorOutput>(fd, true);
}

}  // namespace tavrin
