// tavrin watch --all for other programs, against simulated meters: the InfluxDB line protocol
// read back by a parser written here from the protocol's grammar, JSON lines read by the strict
// reader, and every row's UTC time, increasing meter by meter.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "service/JsonReader.h"
#include "service/UtcTime.h"

namespace tavrin::test {
namespace {

// One line of the line protocol:
//   measurement(,tag_key=tag_value)* field_key=field_value(,field_key=field_value)* [timestamp]
// Measurement names escape commas and spaces; tag keys, tag values and field keys escape
// commas, equals signs and spaces; a backslash before any other character is itself. Field
// values are floats, integers (trailing i), unsigned (trailing u), booleans or double-quoted
// strings (escaping " and \). The timestamp is a signed integer of nanoseconds.
struct Point {
    std::string measurement;
    // The parser refuses a line that repeats a tag key, so an entry here is the only one the line
    // gave.
    std::map<std::string, std::string> tags;
    std::map<std::string, double> fields;  // the numeric fields
    // Empty when the line ends after its fields, since the grammar makes the timestamp optional.
    std::optional<int64_t> time;
};

// Reads one line from left to right with a single cursor, m_at, and no backtracking. Parse follows
// the grammar, while Name and FieldValue consume one token each and leave the cursor on the
// character that ended it.
class LineParser {
public:
    explicit LineParser(const std::string& line) : m_line(line) {}

    // Meant to be called once per object, because the cursor isn't reset. Gives null at the first
    // departure from the grammar, with the reason kept for Error().
    std::optional<Point> Parse()
    {
        Point point;
        // An empty result means the line is empty or starts with a separator.
        point.measurement = Name(",  ", true);
        if (point.measurement.empty()) {
            return Fail("no measurement");
        }
        while (Peek() == ',') {
            ++m_at;
            const std::string key = Name("=", false);
            if (key.empty() || !Take('=')) {
                return Fail("bad tag key");
            }
            const std::string value = Name(", ", false);
            // A tag with no value is refused, and so is a repeated key: emplace then inserts
            // nothing and its second member is false.
            if (value.empty() || !point.tags.emplace(key, value).second) {
                return Fail("bad tag value");
            }
        }
        if (!Take(' ')) {
            return Fail("no space before the fields");
        }
        // The body runs before the test for a comma, so a line without any field fails.
        do {
            const std::string key = Name("=", false);
            if (key.empty() || !Take('=')) {
                return Fail("bad field key");
            }
            if (!FieldValue(key, point)) {
                return Fail("bad field value of " + key);
            }
        } while (Take(','));
        if (Take(' ')) {
            const std::size_t start = m_at;
            if (Peek() == '-') {
                ++m_at;
            }
            // The cast matters because isdigit is undefined for negative values, which a plain
            // char may hold. At the end of the line Peek gives '\0', which is no digit, so the
            // loop stops there.
            while (std::isdigit(static_cast<unsigned char>(Peek()))) {
                ++m_at;
            }
            if (m_at == start) {
                return Fail("bad timestamp");
            }
            point.time = std::stoll(m_line.substr(start, m_at - start));
        }
        // Whatever follows the last part read, even a single trailing space after the timestamp,
        // makes the line invalid.
        if (m_at != m_line.size()) {
            return Fail("more after the line");
        }
        return point;
    }

    const std::string& Error() const { return m_error; }

private:
    // Gives '\0' past the end, so Take and the loops in Parse need no bounds check of their own.
    char Peek() const { return m_at < m_line.size() ? m_line[m_at] : '\0'; }
    bool Take(char c)
    {
        if (Peek() != c) {
            return false;
        }
        ++m_at;
        return true;
    }
    // Returns the empty result itself, so that Parse can leave with one statement. The position is
    // where the cursor stood at the failure, which may be after the offending token.
    std::optional<Point> Fail(const std::string& error)
    {
        m_error = error + " at " + std::to_string(m_at);
        return std::nullopt;
    }

    // Unescaped text up to one of `ends` (a space always ends it). A measurement may not
    // escape '='.
    std::string Name(const std::string& ends, bool measurement)
    {
        std::string text;
        while (m_at < m_line.size()) {
            const char c = m_line[m_at];
            if (c == '\\' && m_at + 1 < m_line.size()) {
                const char next = m_line[m_at + 1];
                const bool escapable =
                    next == ',' || next == ' ' || (next == '=' && !measurement) || next == '\\';
                text += escapable ? next : c;
                m_at += escapable ? 2 : 1;
                continue;
            }
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // would count as control characters, cutting UTF-8 names short.
            if (ends.find(c) != std::string::npos || c == ' ' || c == '\n' ||
                static_cast<unsigned char>(c) < 0x20) {
                break;
            }
            text += c;
            ++m_at;
        }
        return text;
    }

    // Strings and booleans are checked for form but not stored, so looking one up in `fields`
    // finds nothing.
    bool FieldValue(const std::string& key, Point& point)
    {
        if (Take('"')) {
            while (m_at < m_line.size() && m_line[m_at] != '"') {
                // Stepping over the character after a backslash keeps an escaped quote from ending
                // the string. The step may pass the end of the line; Take then fails and the
                // string counts as unterminated.
                m_at += m_line[m_at] == '\\' ? 2 : 1;
            }
            return Take('"');
        }
        const std::size_t start = m_at;
        while (m_at < m_line.size() && m_line[m_at] != ',' && m_line[m_at] != ' ') {
            ++m_at;
        }
        std::string text = m_line.substr(start, m_at - start);
        for (const char* word :
             {"t", "T", "true", "True", "TRUE", "f", "F", "false", "False", "FALSE"}) {
            if (text == word) {
                return true;
            }
        }
        // The integer suffix is dropped so that one conversion serves the numeric kinds: 405i
        // becomes 405 and is stored as 405.0.
        if (!text.empty() && (text.back() == 'i' || text.back() == 'u')) {
            text.pop_back();
        }
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // The empty check is needed because strtod stops at once on an empty text, where *end is
        // already '\0', and the value would pass as 0. Text left over, as in 1.5x, is refused, and
        // so are nan and inf, which strtod itself accepts.
        if (text.empty() || *end != '\0' || !std::isfinite(value)) {
            return false;
        }
        point.fields[key] = value;
        return true;
    }

    // A reference, so the caller's string must outlive the parser.
    const std::string& m_line;
    std::size_t m_at = 0;
    std::string m_error;
};

// GoogleTest builds a new fixture for each test, so the tests don't share a configuration
// directory.
class WatchFormats : public testing::Test {
protected:
    WatchFormats()
        : m_env{{"TAVRIN_DRIVER", "sim"},
                {"TAVRIN_SIM", "pace=off;meters=2"},
                {"XDG_CONFIG_HOME", m_config.Path().string()}}
    {}

    ToolResult Run(const std::vector<std::string>& args) { return RunTool(args, m_env); }

    // The rows of three samples of both meters.
    std::vector<std::string> Watch(const std::string& format)
    {
        const ToolResult run =
            Run({"watch", "--all", "--format", format, "--count", "3", "--interval", "0.2"});
        // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
        // value. The callers still check how many rows came back.
        EXPECT_EQ(run.status, 0) << run.err;
        return Lines(run.out);
    }

    // Must stay declared before m_env: members are initialised in declaration order, and m_env
    // takes its path from this one.
    TempDir m_config;
    std::map<std::string, std::string> m_env;
};

int64_t NowMilliseconds()
{
    return service::UnixMilliseconds(std::chrono::system_clock::now());
}

// Each meter's times increase, and lie between `before` and now [ms].
void ExpectTimes(const std::map<std::string, std::vector<int64_t>>& times, int64_t before)
{
    // Two meters and three samples follow from meters=2 in the fixture and --count 3 in Watch;
    // change them together. A failed ASSERT leaves this function only, not the calling test.
    ASSERT_EQ(times.size(), 2u);
    for (const auto& [serial, list] : times) {
        SCOPED_TRACE(serial);
        EXPECT_EQ(list.size(), 3u);
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_GE(list[i], before);
            EXPECT_LE(list[i], NowMilliseconds());
            if (i > 0) {
                // Strictly greater, so two samples of one meter stamped with the same millisecond
                // fail.
                EXPECT_GT(list[i], list[i - 1]);
            }
        }
    }
}

TEST_F(WatchFormats, InfluxLinesParseWithTheirTagsEscaped)
{
    // A name with every character a tag value must escape.
    const std::string name = "Bench, B=2 x\\y";
    // The name is set in one run of the tool and read back in another, so it has to outlast the
    // process.
    ASSERT_EQ(Run({"--meter", "SIM00002", "name", name}).status, 0);
    const int64_t before = NowMilliseconds();
    const std::vector<std::string> lines = Watch("influx");
    ASSERT_EQ(lines.size(), 6u);
    std::map<std::string, std::vector<int64_t>> times;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        LineParser parser(line);
        const std::optional<Point> point = parser.Parse();
        ASSERT_TRUE(point) << parser.Error();
        EXPECT_EQ(point->measurement, "optical_power");
        const std::string serial = point->tags.at("serial");
        // Only SIM00002 was named; the other meter is expected to show its serial number as its
        // name.
        EXPECT_EQ(point->tags.at("name"), serial == "SIM00002" ? name : serial);
        EXPECT_NEAR(point->fields.at("power_W"), 0.85, 0.05);
        EXPECT_GT(point->fields.at("irradiance_W_per_cm2"), 0.0);
        EXPECT_NEAR(point->fields.at("temperature_C"), 24.0, 2.0);
        EXPECT_EQ(point->fields.at("wavelength_nm"), 405.0);
        ASSERT_TRUE(point->time);
        EXPECT_EQ(*point->time % 1000000, 0);  // milliseconds, written in nanoseconds
        // Back to the unit of `before`: 1700000000123000000 ns becomes 1700000000123 ms.
        times[serial].push_back(*point->time / 1000000);
    }
    ExpectTimes(times, before);
}

TEST_F(WatchFormats, JsonLinesAndCsvRowsCarryTheUtcTime)
{
    const int64_t before = NowMilliseconds();
    std::map<std::string, std::vector<int64_t>> times;
    for (const std::string& line : Watch("json")) {
        SCOPED_TRACE(line);
        std::string error;
        const auto members = service::ParseJsonObject(line, error);
        ASSERT_TRUE(members) << error;
        const std::string time = members->at("time").text;
        ASSERT_TRUE(service::IsUtcTimeText(time));
        EXPECT_EQ(members->at("name").text, members->at("serial").text);
        EXPECT_EQ(members->at("wavelength_nm").text, "405");
        EXPECT_TRUE(service::JsonDecimal(members->at("power_W")));
        times[members->at("serial").text].push_back(service::ParseIsoTime(time)->start);
    }
    ExpectTimes(times, before);

    // Otherwise the CSV times would join the JSON ones and each meter would have six entries
    // instead of three. `before` still holds as a lower bound.
    times.clear();
    const std::vector<std::string> rows = Watch("csv");
    // One header and two meters times three samples.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0],
              "time_s,power_W,irradiance_W_per_cm2,temperature_C,time_utc,serial,name,"
              "wavelength_nm");
    for (std::size_t k = 1; k < rows.size(); ++k) {
        // Starts with one empty field and adds another at each comma, so seven commas give eight
        // fields, empty ones included. Quotes aren't interpreted, which suffices because this test
        // gives no meter a name containing a comma.
        const std::vector<std::string> fields = [&] {
            std::vector<std::string> split(1);
            for (const char c : rows[k]) {
                if (c == ',') {
                    split.emplace_back();
                } else {
                    split.back().push_back(c);
                }
            }
            return split;
        }();
        ASSERT_EQ(fields.size(), 8u) << rows[k];
        ASSERT_TRUE(service::IsUtcTimeText(fields[4])) << rows[k];
        // Columns 4 and 5 are time_utc and serial in the header checked above.
        times[fields[5]].push_back(service::ParseIsoTime(fields[4])->start);
    }
    ExpectTimes(times, before);

    // --all is every meter; one format at a time.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--meter", "SIM00001", "watch", "--all", "--count", "1"},
          {"watch", "--format", "xml", "--count", "1"},
          {"watch", "--csv", "--format", "json", "--count", "1"}}) {
        // The three commands name one meter together with --all, ask for an unknown format, and
        // ask for two formats. Each must end with status 2 and a single line of error text.
        const ToolResult wrong = Run(args);
        EXPECT_EQ(wrong.status, 2) << wrong.err;
        EXPECT_EQ(Lines(wrong.err).size(), 1u) << wrong.err;
    }
}

}  // namespace
}  // namespace tavrin::test
