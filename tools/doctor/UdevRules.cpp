/*
 * Builds the shell commands as text for the report and runs none of them: copy the rules file into
 * place, reload udev, then replay events for usb and tty devices.
 */
#include "doctor/UdevRules.h"

#include <filesystem>

#include "loader/ProgramDirectory.h"

namespace tavrin::cli {

namespace fs = std::filesystem;

std::string InstallUdevRulesFix()
{
    const std::string reload =
        " /etc/udev/rules.d/ && sudo udevadm control --reload-rules && sudo udevadm trigger "
        "--subsystem-match=usb --subsystem-match=tty";
    const fs::path program = ProgramDirectory();
    if (!program.empty()) {
        const fs::path installed = (program / TAVRIN_UDEV_RULES_FROM_PROGRAM).lexically_normal();
        std::error_code error;
        if (fs::is_regular_file(installed, error)) {
            return "sudo install -m 644 " + installed.string() + reload;
        }
    }
    // Reached when the program's directory is unknown or holds no regular file at that relative
    // place, a failed lookup included. The command then has the bare file name, so it works from
    // the directory that holds the file.
    const std::string name = fs::path(TAVRIN_UDEV_RULES_FROM_PROGRAM).filename().string();
    return "get " + name +
           " (an installed package has it in lib/udev/rules.d/, the sources in "
           "packaging/udev/), then: sudo install -m 644 " +
           name + reload;
}

}  // namespace tavrin::cli
