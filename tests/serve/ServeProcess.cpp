/*
 * Starts the tool as a background process for a test and reads back what it leaves behind: log
 * lines, journal files and JSON payloads. Log lines are pulled from the process only inside
 * WaitForLog, which keeps them in m_log; CountLog and Log see just what was pulled so far.
 * ServeProcess adds the serve command, the journal folder and an environment that hides the user's
 * configuration. JournalSeqs and JsonField are independent of any process.
 */
#include "ServeProcess.h"

#include <algorithm>
#include <fstream>

namespace tavrin::test {

namespace fs = std::filesystem;

ToolProcess::ToolProcess(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env)
    : m_program(std::make_unique<BackgroundProgram>(TAVRIN_TOOL, args, env,
                                                    BackgroundStreams{false, true}))
{}

namespace {

// The command and its data folder come first, then the test's own arguments in their order.
std::vector<std::string> ServeArgs(const std::vector<std::string>& args, const fs::path& dataDir)
{
    std::vector<std::string> all = {"serve", "--data-dir", dataDir.string()};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// No configuration file of the user's reaches the test.
std::map<std::string, std::string> WithoutConfig(std::map<std::string, std::string> env,
                                                 const fs::path& dataDir)
{
    // emplace leaves an existing entry alone, so a test that sets XDG_CONFIG_HOME itself keeps its
    // value.
    env.emplace("XDG_CONFIG_HOME", (dataDir / "no-config").string());
    return env;
}

}  // namespace

ServeProcess::ServeProcess(const std::vector<std::string>& args,
                           std::map<std::string, std::string> env, const fs::path& dataDir)
    : ToolProcess(ServeArgs(args, dataDir), WithoutConfig(std::move(env), dataDir))
{}

std::optional<std::string> ToolProcess::WaitForLog(const std::string& text,
                                                   std::chrono::milliseconds wait)
{
    // Lines read earlier are searched first, so a text that was already logged is found at once,
    // even if an earlier wait for another text read past it.
    for (const std::string& line : m_log) {
        if (line.find(text) != std::string::npos) {
            return line;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        // The time left is worked out anew for each line, so a stream of lines that do not match
        // cannot stretch the wait beyond the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        const auto line = m_program->ReadLine(left);
        if (!line) {
            return std::nullopt;
        }
        m_log.push_back(*line);
        if (line->find(text) != std::string::npos) {
            return line;
        }
    }
}

int ToolProcess::CountLog(const std::string& text) const
{
    int count = 0;
    for (const std::string& line : m_log) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

std::vector<uint64_t> JournalSeqs(const fs::path& meterFolder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(meterFolder)) {
        if (entry.path().extension() == ".csv") {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; the files are taken in the order of their names.
    std::sort(files.begin(), files.end());
    std::vector<uint64_t> seqs;
    for (const fs::path& file : files) {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);  // the header
        // getline sets eof when the last line has no newline, so a line still being written, or
        // torn by a crash, is left out. stoull stops at the first comma: "41,2025-..." gives 41.
        while (std::getline(in, line) && !in.eof()) {
            seqs.push_back(std::stoull(line));
        }
    }
    return seqs;
}

std::optional<std::string> JsonField(const std::string& json, const std::string& key)
{
    // Finds the first occurrence of the quoted key, wherever it stands, which is why it suits flat
    // objects. The marker has no blank after the colon, so it expects compact JSON.
    const std::string marker = "\"" + key + "\":";
    const std::size_t at = json.find(marker);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::size_t start = at + marker.size();
    if (json[start] == '"') {
        std::string text;
        for (std::size_t i = start + 1; i < json.size() && json[i] != '"'; ++i) {
            // A backslash is dropped and the character after it taken as it is, so an escaped
            // quote does not end the string.
            if (json[i] == '\\') {
                ++i;
            }
            text += json[i];
        }
        return text;
    }
    // Numbers and literals run up to the next comma or closing brace: for "seq" in
    // {"seq":7,"ok":true} this gives 7, for "ok" it gives true.
    const std::size_t end = json.find_first_of(",}", start);
    return json.substr(start, end - start);
}

}  // namespace tavrin::test
