/*
 * Asks POSIX isatty whether the stream's descriptor is a terminal.
 */
#include "output/Terminal.h"

#include <unistd.h>

namespace tavrin::cli {

bool IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

}  // namespace tavrin::cli
