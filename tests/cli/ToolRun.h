// Runs the tavrin command (or the simulator program) as a separate process, the way a user or
// a script does, and collects its exit status and what it wrote.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tavrin::test {

// On Windows the programs end their lines with CR LF, as Windows programs do; the runs below
// hand them over with LF, so that one expectation holds on both systems.
struct ToolResult {
    int status = -1;  // exit status; on Linux 128 + signal number when a signal ended it
    std::string out;  // stdout
    std::string err;  // stderr
};

// Runs `program` with `args`. The environment is the test's own without any TAVRIN_ or
// XDG_CONFIG_HOME variable, plus `env`; standard input holds `input`.
ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const std::string& input = "");

// Runs the tool with `args`, as above.
ToolResult RunTool(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env);

// What a background program's standard streams are besides its stdout, which the test reads.
struct BackgroundStreams {
    bool input = false;      // standard input is a pipe that Send() writes (Linux); else at its end
    bool errorsToo = false;  // stderr goes where stdout goes; else it is dropped
};

// A program left running while the test goes on: stdout read line by line, standard input and
// stderr as `streams` says. Terminated and waited for when the object goes, unless it ended
// before. On Windows it shares a console with the test program, which Ctrl+C reaches.
class BackgroundProgram {
public:
    BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env,
                      BackgroundStreams streams = {});
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    int Pid() const { return m_pid; }
    // The next line of its stdout, without its line end; nothing when none comes in time.
    std::optional<std::string> ReadLine(std::chrono::milliseconds wait);
    // What a user's Ctrl+C does: SIGINT on Linux, the console's CTRL_C_EVENT on Windows.
    void Interrupt();
    // Writes `text` to its standard input (Linux, BackgroundStreams::input).
    void Send(const std::string& text);
    // Its exit status once it has ended; nothing when it still runs after `wait`.
    std::optional<int> WaitForExit(std::chrono::milliseconds wait);

private:
    int m_pid = -1;
    std::optional<int> m_status;
#ifdef _WIN32
    void* m_process = nullptr;  // HANDLE
    void* m_out = nullptr;      // HANDLE
#else
    int m_out = -1;
    int m_in = -1;
#endif
    std::string m_pending;
};

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A port on 127.0.0.1 that nothing listens on just now (Linux).
int FreePort();

// A folder that is removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace tavrin::test
