/*
 * Starts the simulator in the background and turns the first line it prints into the environment
 * that later tool runs are given.
 */
#include "SimProgram.h"

#include <sstream>

namespace tavrin::test {

SimProgram::SimProgram(const std::string& config)
    : m_program(std::make_unique<BackgroundProgram>(
          TAVRIN_SIM_PROGRAM, std::vector<std::string>{config},
          std::map<std::string, std::string>{}, BackgroundStreams{true, false}))
{
    // "export TAVRIN_DRIVER=tty TAVRIN_SYSFS_ROOT=... TAVRIN_DEV_ROOT=..."
    const auto line = m_program->ReadLine(std::chrono::seconds(10));
    // On a timeout, an early end or another first line, m_vars stays empty, and Started() then
    // returns false.
    if (!line || line->rfind("export ", 0) != 0) {
        return;
    }
    std::istringstream words(line->substr(7));
    for (std::string word; words >> word;) {
        const auto equals = word.find('=');
        m_vars[word.substr(0, equals)] = word.substr(equals + 1);
    }
    m_vars["XDG_CONFIG_HOME"] = m_config.Path().string();
}

std::string SimProgram::Port(const std::string& tty) const
{
    // With the error code, a node that does not exist gives an empty string, not an exception.
    std::error_code error;
    return std::filesystem::canonical(std::filesystem::path(m_vars.at("TAVRIN_DEV_ROOT")) / tty,
                                      error)
        .string();
}

}  // namespace tavrin::test
