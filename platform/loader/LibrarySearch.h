#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrin {

// Where a library file given by its plain name is looked for, in order: the program's own
// directory, the directories of LD_LIBRARY_PATH, then the installed library directory, taken
// relative to the program's directory (bin/../lib), so that an installed tree can be moved.
// The current directory is never searched, so a library planted beside a document the user
// happens to work in is never picked up; for the same reason empty and relative entries of
// LD_LIBRARY_PATH (which the system loader would take relative to the current directory)
// are left out.
class LibrarySearch {
public:
    explicit LibrarySearch(std::vector<std::filesystem::path> directories);

    // The rule above, for this process and its environment.
    static LibrarySearch ForThisProgram();

    // The installed library directory for a program installed in `programDirectory`; empty
    // when that is unknown.
    static std::filesystem::path InstalledDirectory(const std::filesystem::path& programDirectory);

    // The rule above from its three parts; ldLibraryPath may be null (variable unset).
    static LibrarySearch FromParts(const std::filesystem::path& programDirectory,
                                   const char* ldLibraryPath,
                                   const std::filesystem::path& installedDirectory);

    // The first directory's regular file of that name; nothing for a name that is not a
    // plain file name (empty, ".", "..", or holding a '/').
    std::optional<std::filesystem::path> Find(std::string_view fileName) const;

    const std::vector<std::filesystem::path>& Directories() const { return m_directories; }

private:
    std::vector<std::filesystem::path> m_directories;
};

}  // namespace tavrin
