/*
 * Formats numbers and text as CSV fields and writes rows to a C stream. Row() reports no failure
 * itself; a failed write shows in Good().
 */
#include "output/Csv.h"

#include <cstdio>

namespace tavrin::cli {

std::string CsvNumber(float value)
{
    char text[32];
    // Nine significant digits tell every finite float apart, and a double needs 17: 0.1f becomes
    // 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string CsvNumber(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void CsvWriter::Row(std::initializer_list<std::string> fields)
{
    bool first = true;
    for (const std::string& field : fields) {
        if (!first) {
            std::fputc(',', m_out);
        }
        std::fputs(field.c_str(), m_out);
        first = false;
    }
    std::fputc('\n', m_out);
}

bool CsvWriter::Good() const
{
    // The flush pushes out what is still buffered, so an error that only shows then counts too.
    return std::ferror(m_out) == 0 && std::fflush(m_out) == 0;
}

}  // namespace tavrin::cli
