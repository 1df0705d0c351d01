// Runs the tavrin command (or the simulator program) as a separate process, the way a user or
// a script does, and collects its exit status and what it wrote.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::test {

struct ToolResult {
    int status = -1;  // exit status; 128 + signal number when a signal ended it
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

// A program left running while the test goes on: standard input at its end, stderr dropped,
// stdout read line by line. Terminated and waited for when the object goes.
class BackgroundProgram {
public:
    BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    pid_t Pid() const { return m_pid; }
    // The next line of its stdout, without its line end; nothing when none comes in time.
    std::optional<std::string> ReadLine(std::chrono::milliseconds wait);

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
};

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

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
