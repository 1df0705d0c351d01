// Linux: the kernel shows the program's file as the link /proc/self/exe.
#include "loader/ProgramDirectory.h"

#include <system_error>

namespace tavrin {

std::filesystem::path ProgramDirectory()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute()) {
        return {};
    }
    return program.parent_path();
}

}  // namespace tavrin
