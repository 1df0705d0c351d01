#include <windows.h>

#include <cwctype>
#include <stdexcept>
#include <thread>

#include "ToolRun.h"

namespace tavrin::test {

namespace {

std::wstring Wide(const std::string& text)
{
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          size);
    return wide;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        if (std::towupper(text[k]) != std::towupper(prefix[k])) {
            return false;
        }
    }
    return true;
}

// The test's environment without TAVRIN_ and XDG_CONFIG_HOME variables (names of any case, as
// Windows reads them), plus `env`: a block of NUL-ended entries, ended by one more NUL.
std::wstring ChildEnvironment(const std::map<std::string, std::string>& env)
{
    std::wstring block;
    wchar_t* const strings = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        if (StartsWithNoCase(text, L"TAVRIN_") || StartsWithNoCase(text, L"XDG_CONFIG_HOME=")) {
            continue;
        }
        block += text + L'\0';
    }
    ::FreeEnvironmentStringsW(strings);
    for (const auto& [name, value] : env) {
        block += Wide(name + "=" + value) + L'\0';
    }
    return block + L'\0';
}

// One argument as the C runtime of the started program splits its command line: quoted, with
// the backslashes before a quote doubled and the quote escaped.
std::wstring Quoted(const std::wstring& arg)
{
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args)
{
    std::wstring line = Quoted(Wide(program));
    for (const std::string& arg : args) {
        line += L" " + Quoted(Wide(arg));
    }
    return line;
}

// The two ends of a pipe; the child's end is inherited, the test's end is not.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

Pipe NewPipe(bool childReads)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    Pipe pipe;
    if (!::CreatePipe(&pipe.read, &pipe.write, &inherited, 0)) {
        throw std::runtime_error("no pipe");
    }
    ::SetHandleInformation(childReads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

// The null device, for the standard streams a background program does not get.
HANDLE NullDevice()
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inherited, OPEN_EXISTING, 0, nullptr);
}

PROCESS_INFORMATION Spawn(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env, HANDLE in, HANDLE out,
                          HANDLE err)
{
    std::wstring commandLine = CommandLine(program, args);
    std::wstring environment = ChildEnvironment(env);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                          &process)) {
        throw std::runtime_error("cannot start " + program + " (error " +
                                 std::to_string(::GetLastError()) + ")");
    }
    ::CloseHandle(process.hThread);
    return process;
}

// Everything until the writer closes its end, with CR LF line ends made LF.
std::string ReadAll(HANDLE from)
{
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    std::string lf;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) {
            lf += text[k];
        }
    }
    return lf;
}

int ExitStatus(HANDLE process)
{
    ::WaitForSingleObject(process, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process, &status);
    return static_cast<int>(status);
}

// Ctrl+C on the test program's console: taken, so the test program goes on. (Ignoring it
// instead would be passed on to the programs it starts.)
BOOL WINAPI TakeCtrlC(DWORD event)
{
    return event == CTRL_C_EVENT ? TRUE : FALSE;
}

// A console of the test program's own, which the programs it starts share: Ctrl+C on it
// reaches them. Its standard streams stay where they were (the pipes of the test runner), and
// are not passed on: the console's host process, which outlives the test program for a while,
// would otherwise keep the runner waiting for the end of its output.
void OwnConsole()
{
    static const bool done = [] {
        const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
        const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
        for (const HANDLE stream : {in, out, err}) {
            ::SetHandleInformation(stream, HANDLE_FLAG_INHERIT, 0);
        }
        ::FreeConsole();
        if (!::AllocConsole()) {
            throw std::runtime_error("no console");
        }
        ::SetStdHandle(STD_INPUT_HANDLE, in);
        ::SetStdHandle(STD_OUTPUT_HANDLE, out);
        ::SetStdHandle(STD_ERROR_HANDLE, err);
        ::SetConsoleCtrlHandler(TakeCtrlC, TRUE);
        return true;
    }();
    (void)done;
}

}  // namespace

ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const std::string& input)
{
    const Pipe in = NewPipe(true);
    const Pipe out = NewPipe(false);
    const Pipe err = NewPipe(false);
    const PROCESS_INFORMATION child = Spawn(program, args, env, in.read, out.write, err.write);
    ::CloseHandle(in.read);
    ::CloseHandle(out.write);
    ::CloseHandle(err.write);
    // The input is a few short lines: it fits the pipe, so writing it first cannot block.
    DWORD written = 0;
    if (!input.empty() &&
        !::WriteFile(in.write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr)) {
        throw std::runtime_error("no input");
    }
    ::CloseHandle(in.write);
    // Both pipes at once, so that neither fills up while the other is read.
    ToolResult result;
    std::thread errReader([&] { result.err = ReadAll(err.read); });
    result.out = ReadAll(out.read);
    errReader.join();
    ::CloseHandle(out.read);
    ::CloseHandle(err.read);
    result.status = ExitStatus(child.hProcess);
    ::CloseHandle(child.hProcess);
    return result;
}

ToolResult RunTool(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env)
{
    return RunProgram(TAVRIN_TOOL, args, env);
}

BackgroundProgram::BackgroundProgram(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env,
                                     BackgroundStreams streams)
{
    OwnConsole();
    const Pipe out = NewPipe(false);
    const HANDLE null = NullDevice();
    const PROCESS_INFORMATION child =
        Spawn(program, args, env, null, out.write, streams.errorsToo ? out.write : null);
    ::CloseHandle(null);
    ::CloseHandle(out.write);
    m_pid = static_cast<int>(child.dwProcessId);
    m_process = child.hProcess;
    m_out = out.read;
}

BackgroundProgram::~BackgroundProgram()
{
    if (!m_status) {
        ::TerminateProcess(m_process, 1);
        ExitStatus(m_process);
    }
    ::CloseHandle(m_process);
    ::CloseHandle(m_out);
}

std::optional<std::string> BackgroundProgram::ReadLine(std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (m_pending.find('\n') == std::string::npos) {
        DWORD available = 0;
        if (!::PeekNamedPipe(m_out, nullptr, 0, nullptr, &available, nullptr)) {
            return std::nullopt;  // the program ended and its end of the pipe is closed
        }
        if (available == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        char buffer[4096];
        DWORD got = 0;
        if (!::ReadFile(m_out, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) ||
            got == 0) {
            return std::nullopt;
        }
        m_pending.append(buffer, got);
    }
    const std::size_t end = m_pending.find('\n');
    std::string line = m_pending.substr(0, end);
    m_pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

void BackgroundProgram::Interrupt()
{
    // Every program on the console, as the key does; the test program takes it and goes on.
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
}

std::optional<int> BackgroundProgram::WaitForExit(std::chrono::milliseconds wait)
{
    if (!m_status &&
        ::WaitForSingleObject(m_process, static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0) {
        m_status = ExitStatus(m_process);
    }
    return m_status;
}

TempDir::TempDir()
{
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) {
        throw std::runtime_error("no temporary folder");
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::path(temp) / ("tavrin-cli-" + std::to_string(::GetCurrentProcessId()) +
                                           "-" + std::to_string(::GetTickCount64() + attempt));
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace tavrin::test
