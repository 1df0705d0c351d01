// The environment of a tool run against simulated meters: the sim driver with a TAVRIN_SIM
// setting, and a settings folder of the test's own so that meter names stay inside the test.
// (Windows keeps them in the user's registry instead, under wine the test run's fresh prefix:
// a test that names a meter there clears the name again.)
#pragma once

#include <map>
#include <string>

#include "ToolRun.h"

namespace tavrin::test {

class SimEnvironment {
public:
    // `sim` is the TAVRIN_SIM text; bytes cross the simulated wire at once unless it says
    // otherwise, which keeps the tests quick.
    explicit SimEnvironment(const std::string& sim = "")
        : m_vars{{"TAVRIN_DRIVER", "sim"},
                 {"TAVRIN_SIM", "pace=off;" + sim},
                 {"XDG_CONFIG_HOME", m_config.Path().string()}}
    {}
    const std::map<std::string, std::string>& Vars() const { return m_vars; }
    ToolResult Run(const std::vector<std::string>& args) const { return RunTool(args, m_vars); }

private:
    TempDir m_config;
    std::map<std::string, std::string> m_vars;
};

}  // namespace tavrin::test
