// A trace sink that keeps every line, for tests that read what the library traced.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "link/TraceSink.h"

namespace tavrin::testing {

class TraceLines : public TraceSink {
public:
    void Line(std::string_view text) override { lines.emplace_back(text); }

    // The lines that hold `part`.
    std::vector<std::string> With(std::string_view part) const
    {
        std::vector<std::string> found;
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    std::vector<std::string> lines;
};

}  // namespace tavrin::testing
