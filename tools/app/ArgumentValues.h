// Numbers given on the command line. CLI11 hands them over as text and the tool reads them
// itself, so that a wrong one is answered in the tool's words ("wavelength: 'abc' is not a
// number") rather than the parser's.
#pragma once

#include <string>

namespace tavrin::cli {

// A whole decimal number; throws UsageError naming `what` (if not empty: the command's own
// argument needs no name) when `text` is none.
long WholeNumber(const std::string& what, const std::string& text);

// A decimal number such as 0.5 or 2; throws UsageError naming `what` when `text` is none.
double DecimalNumber(const std::string& what, const std::string& text);

}  // namespace tavrin::cli
