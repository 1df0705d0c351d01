#include "trace/TraceFromEnvironment.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tavrin {

namespace {

constexpr std::string_view kTraceOff = "0";
constexpr std::string_view kTraceToStderr = "1";

// Lines go out with one write(2) each, unbuffered: a line is in the file as soon as it
// happened, and the process may end at any time.
class FileTraceSink final : public TraceSink {
public:
    // `owned`: the sink closes the descriptor when it goes.
    FileTraceSink(int fd, bool owned) : m_fd(fd), m_owned(owned) {}
    ~FileTraceSink() override
    {
        if (m_owned) {
            ::close(m_fd);
        }
    }
    FileTraceSink(const FileTraceSink&) = delete;
    FileTraceSink& operator=(const FileTraceSink&) = delete;

    void Line(std::string_view text) override
    {
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - m_start;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "tavrin %9.3f ", since.count());
        WriteAll(std::string(stamp).append(text).append(1, '\n'));
    }

private:
    void WriteAll(std::string_view bytes) const
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;  // a trace that cannot be written is lost, never an error of the call
            }
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }

    int m_fd;
    bool m_owned;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace

std::unique_ptr<TraceSink> CreateTraceSink(std::string_view setting)
{
    if (setting.empty() || setting == kTraceOff) {
        return nullptr;
    }
    if (setting == kTraceToStderr) {
        return std::make_unique<FileTraceSink>(STDERR_FILENO, false);
    }
    const std::string path(setting);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        return std::make_unique<FileTraceSink>(fd, true);
    }
    const int error = errno;
    auto sink = std::make_unique<FileTraceSink>(STDERR_FILENO, false);
    sink->Line("trace file " + path + " cannot be opened: " +
               std::generic_category().message(error) + "; tracing to stderr");
    return sink;
}

std::unique_ptr<TraceSink> CreateTraceSinkFromEnvironment()
{
    const char* setting = std::getenv("TAVRIN_TRACE");
    return CreateTraceSink(setting != nullptr ? setting : "");
}

}  // namespace tavrin
