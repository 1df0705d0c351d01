// CSV rows as spreadsheets and scripts read them: comma-separated, a header row first, text
// quoted only when it has to be, numbers written so that they read back to the same value.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tavrin::cli {

// A float written with enough digits to read back bit for bit.
std::string CsvNumber(float value);
std::string CsvNumber(double value);
// Text with quotes around it (and quotes doubled) when it holds a comma, quote or line break.
std::string CsvField(std::string_view text);

class CsvWriter {
public:
    explicit CsvWriter(std::FILE* out) : m_out(out) {}
    // Fields are written as given: pass numbers through CsvNumber and text through CsvField.
    void Row(std::initializer_list<std::string> fields);
    // False when a write failed (disk full, closed pipe).
    bool Good() const;

private:
    std::FILE* m_out;
};

}  // namespace tavrin::cli
