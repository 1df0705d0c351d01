/*
 * Converts a reading to its CSV row and back. JournalLine cleans and quotes the free texts and
 * ends the row with a line feed; ParseJournalLine splits the row by the same quoting rules and
 * accepts it only if the field count, the time and every number check out. The field order is
 * shared by the header, the writer and the indexes in the parser, so a change to one needs the
 * others.
 */
#include "serve/JournalLine.h"

#include <charconv>
#include <cstdlib>
#include <vector>

#include "output/Csv.h"
#include "service/UtcTime.h"

namespace tavrin::serve {

using service::IsUtcTimeText;

namespace {

constexpr std::size_t kFieldCount = 8;

std::string OneLineText(std::string_view text)
{
    std::string clean(text);
    for (char& c : clean) {
        // Made unsigned because bytes of UTF-8 letters can be negative as char and would then pass
        // for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = ' ';
        }
    }
    return clean;
}

// The fields of a CSV line as CsvField writes them; nothing when a quote is left open.
std::optional<std::vector<std::string>> SplitCsv(std::string_view line)
{
    // Starts with one field, as a line has one more field than separating commas. The text a,"b
    // ""c"", d" gives two fields: a and b "c", d.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    return fields;
}

template <typename Number>
bool WholeNumber(const std::string& text, Number& value)
{
    // from_chars takes no leading blank or plus sign and reports overflow. The end check refuses
    // trailing characters, as in "12x".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool FloatNumber(const std::string& text, float& value)
{
    // strtof leaves `end` at the start when it finds no number, which for an empty text is also
    // its end, so the check below would accept it.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

}  // namespace

std::string JournalLine(const Reading& reading)
{
    using cli::CsvField;
    using cli::CsvNumber;
    std::string line = std::to_string(reading.seq);
    // Only the serial and the name are free text, so only they are cleaned and quoted.
    for (const std::string& field :
         {reading.time, CsvField(OneLineText(reading.serial)), CsvField(OneLineText(reading.name)),
          std::to_string(reading.wavelength), CsvNumber(reading.power),
          CsvNumber(reading.irradiance), CsvNumber(reading.temperature)}) {
        line += ',';
        line += field;
    }
    line += '\n';
    return line;
}

std::optional<Reading> ParseJournalLine(std::string_view line)
{
    const auto fields = SplitCsv(line);
    if (!fields || fields->size() != kFieldCount) {
        return std::nullopt;
    }
    const std::vector<std::string>& f = *fields;
    Reading reading;
    reading.time = f[1];
    reading.serial = f[2];
    reading.name = f[3];
    // The header has the right number of fields but fails here, as "seq" is not a number. Seq 0 is
    // refused because the journal uses 0 for "no reading yet".
    if (!WholeNumber(f[0], reading.seq) || reading.seq == 0 || !IsUtcTimeText(reading.time) ||
        !WholeNumber(f[4], reading.wavelength) || !FloatNumber(f[5], reading.power) ||
        !FloatNumber(f[6], reading.irradiance) || !FloatNumber(f[7], reading.temperature)) {
        return std::nullopt;
    }
    return reading;
}

}  // namespace tavrin::serve
