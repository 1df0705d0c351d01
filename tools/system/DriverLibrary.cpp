#include "system/DriverLibrary.h"

namespace tavrin::cli {

// The tty, sim and ftdi backends load no driver library of their own: ftdi links libftdi1.
std::optional<DriverLibraryProblem> FindDriverLibraryProblem()
{
    return std::nullopt;
}

}  // namespace tavrin::cli
