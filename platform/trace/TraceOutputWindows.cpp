// The Windows side of the trace output: a file handle and WriteFile.
#include <windows.h>

#include <algorithm>
#include <string>

#include "trace/TraceOutput.h"

namespace tavrin {

namespace {

class HandleOutput final : public TraceOutput {
public:
    // `owned`: the output closes the handle when it goes.
    HandleOutput(HANDLE handle, bool owned) : m_handle(handle), m_owned(owned) {}
    ~HandleOutput() override
    {
        if (m_owned) {
            ::CloseHandle(m_handle);
        }
    }
    HandleOutput(const HandleOutput&) = delete;
    HandleOutput& operator=(const HandleOutput&) = delete;

    void Write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
            DWORD written = 0;
            if (!::WriteFile(m_handle, bytes.data(), size, &written, nullptr) || written == 0) {
                return;
            }
            bytes.remove_prefix(written);
        }
    }

private:
    HANDLE m_handle;
    bool m_owned;
};

// The system's text for an error code, without its closing period and line break.
std::string SystemMessage(DWORD error)
{
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

}  // namespace

std::unique_ptr<TraceOutput> StandardErrorOutput()
{
    return std::make_unique<HandleOutput>(::GetStdHandle(STD_ERROR_HANDLE), false);
}

// Append-only access, so every write lands at the end of the file in one piece. Others may
// read the file while the library holds it, but not write to it: no other program can slip
// lines into the trace or change what it says. A new file takes the permissions of its folder
// (in the user's profile, the user's alone). The path is in the ANSI code page, as the C
// environment gives it, which the "A" call takes as it is.
std::unique_ptr<TraceOutput> AppendingFileOutput(const std::string& path, std::string& whyNot)
{
    const HANDLE file = ::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        whyNot = SystemMessage(::GetLastError());
        return nullptr;
    }
    return std::make_unique<HandleOutput>(file, true);
}

}  // namespace tavrin
