// Reading a small file whole, and replacing it so that no reader ever sees half of it.
//
// A crash or a full disk in the middle of a write must leave the old file as it was: the new
// contents go to a temporary file in the same directory, reach the disk, and only then take
// the old file's name in one rename.
#pragma once

#include <string>

namespace tavrin {

enum class FileState {
    Read,     // the contents are in the text
    Missing,  // no file of that name: a store that was never written
    Failed,   // there is something, but it cannot be read (permissions, not a file, too big)
};

struct FileContents {
    FileState state = FileState::Failed;
    std::string text;
};

FileContents ReadWholeFile(const std::string& path);

// Replaces (or creates) the file with the text; false when any step failed, in which case
// the old file is untouched and no temporary file is left behind.
bool ReplaceFileAtomically(const std::string& path, const std::string& text);

// Creates the directory and any missing parents, each readable only by its owner; true when
// the directory exists afterwards.
bool MakeDirectories(const std::string& path);

}  // namespace tavrin
