// `tavrin serve` (or another long-running command of the tool) running for a test, its log
// (stderr) read line by line; serve's journal in a folder of the test's own.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace tavrin::test {

// The tool running for a test with `args` (its whole command line), its log (stderr) read line
// by line.
class ToolProcess {
public:
    ToolProcess(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env);

    // Waits for a log line that holds `text`; the line, or nothing after `wait`.
    std::optional<std::string> WaitForLog(
        const std::string& text, std::chrono::milliseconds wait = std::chrono::seconds(30));
    // The log lines read so far that hold `text`.
    int CountLog(const std::string& text) const;
    const std::vector<std::string>& Log() const { return m_log; }
    BackgroundProgram& Program() { return *m_program; }

private:
    std::unique_ptr<BackgroundProgram> m_program;
    std::vector<std::string> m_log;
};

// tavrin serve with `args`.
class ServeProcess : public ToolProcess {
public:
    // `env` is the meters' environment (TAVRIN_DRIVER ...); `dataDir` the journal's folder.
    ServeProcess(const std::vector<std::string>& args, std::map<std::string, std::string> env,
                 const std::filesystem::path& dataDir);
};

// The journal's readings of one meter: seq of each whole line, in file order.
std::vector<uint64_t> JournalSeqs(const std::filesystem::path& meterFolder);

// A field of a flat JSON object, as its text (strings without their quotes); nothing when
// the object has no such field.
std::optional<std::string> JsonField(const std::string& json, const std::string& key);

}  // namespace tavrin::test
