// The simulator program running for a test: meters on pseudo-terminals that the tool reaches
// through its tty backend, as separate programs do on a real system. Each tool run sees the
// same meters, and their state carries from run to run.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ToolRun.h"

namespace tavrin::test {

class SimProgram {
public:
    // Starts tavrin-sim with `config` and takes the environment it prints. A settings folder
    // of the test's own keeps meter names inside the test.
    // Command() types on its console (pull 1, plug 1, ...).
    explicit SimProgram(const std::string& config);

    bool Started() const { return !m_vars.empty(); }
    const std::map<std::string, std::string>& Vars() const { return m_vars; }
    ToolResult Run(const std::vector<std::string>& args) const { return RunTool(args, m_vars); }
    // The device node of the tty NAME (ttyUSB0, ...), its links resolved.
    std::string Port(const std::string& tty) const;
    // One console command ("pull 1", "plug 1"), as a user types it into the program.
    void Command(const std::string& line) { m_program->Send(line + "\n"); }

private:
    TempDir m_config;
    std::unique_ptr<BackgroundProgram> m_program;
    std::map<std::string, std::string> m_vars;
};

}  // namespace tavrin::test
