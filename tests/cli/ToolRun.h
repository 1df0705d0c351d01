// Runs the tavrin command as a separate process, the way a user or a script does, and
// collects its exit status and what it wrote.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavrin::test {

struct ToolResult {
    int status = -1;  // exit status; 128 + signal number when a signal ended it
    std::string out;  // stdout
    std::string err;  // stderr
};

// Runs the tool with `args`. The environment is the test's own without any TAVRIN_ or
// XDG_CONFIG_HOME variable, plus `env`.
ToolResult RunTool(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env);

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
