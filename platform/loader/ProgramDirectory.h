#pragma once

#include <filesystem>

namespace tavrin {

// The directory of the running program's file, with every link resolved; empty when the
// system does not tell. Files installed with the program (its library, its udev rules) are
// found relative to it, so an installed tree works wherever it is moved.
std::filesystem::path ProgramDirectory();

}  // namespace tavrin
