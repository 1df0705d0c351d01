// Whether a stream goes to a person at a terminal or to a pipe or file. Live lines and
// progress bars are for people only; a script reading the output gets plain rows. On Windows
// the terminal is a console that can show live lines (TerminalWindows.cpp).
#pragma once

#include <cstdio>

namespace tavrin::cli {

bool IsTerminal(std::FILE* stream);

}  // namespace tavrin::cli
