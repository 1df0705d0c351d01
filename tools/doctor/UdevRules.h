// How to install the meter's udev rules on this system.
#pragma once

#include <string>

namespace tavrin::cli {

// The commands that install the rules and make udev apply them. They name the rules file that
// was installed with this program (found from the program's own place, so also in a moved
// tree); a program that runs from a build tree says where the file is to be had instead.
std::string InstallUdevRulesFix();

}  // namespace tavrin::cli
