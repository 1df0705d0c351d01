// Where the trace's lines are written: stderr, or a file of the user's choosing. The system
// side of the trace sink, kept apart so that each operating system has its own
// (TraceOutput.cpp: POSIX, TraceOutputWindows.cpp: Windows).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tavrin {

class TraceOutput {
public:
    virtual ~TraceOutput() = default;
    // Writes the bytes at once, unbuffered and in one piece where the system allows, so that
    // a line is out as soon as it happened and lines of several processes do not mix. A trace
    // that cannot be written is lost, never an error of the library's call.
    virtual void Write(std::string_view bytes) = 0;
};

std::unique_ptr<TraceOutput> StandardErrorOutput();

// The file at `path`, opened for appending and kept from other users (the path comes from the
// environment, and a trace shows meter traffic): on POSIX systems created readable and
// writable by its owner alone and never opened through a symbolic link; on Windows held
// against other writers while it is open. Null when it cannot be opened, with the system's
// reason in `whyNot`.
std::unique_ptr<TraceOutput> AppendingFileOutput(const std::string& path, std::string& whyNot);

}  // namespace tavrin
