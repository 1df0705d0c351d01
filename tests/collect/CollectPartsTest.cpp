// The collector's parts without a broker: what it takes from the network and what it refuses,
// the strict JSON reader under it, the times tavrin query takes, and the database's rule that a
// reading is stored once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ScratchFolder.h"
#include "collect/Incoming.h"
#include "collect/ReadingStore.h"
#include "query/QueryOutput.h"
#include "query/ReadingQuery.h"
#include "service/JsonReader.h"
#include "service/UtcTime.h"

namespace tavrin::collect {
namespace {

// A reading as a station sends it: the fields in their order.
const std::vector<std::pair<std::string, std::string>> kFields = {
    {"seq", "17"},
    {"time", "\"2025-03-14T09:26:53.589Z\""},
    {"power_W", "0.85"},
    {"irradiance_W_per_cm2", "null"},
    {"temperature_C", "24.01"},
    {"wavelength_nm", "405"},
};

// The reading with `field`'s value replaced, or the field left out when `value` is empty.
std::string With(const std::string& field = "", const std::string& value = "")
{
    std::string payload;
    for (const auto& [key, given] : kFields) {
        // With no arguments the field name is empty and matches no key, so all six fields stay as
        // given. An empty value always means leaving the field out, so this helper cannot write an
        // empty one.
        if (key == field && value.empty()) {
            continue;
        }
        // The brace goes before the first field that is kept, so the object stays well formed even
        // when seq is left out. The value goes in as raw JSON: a string has to bring its own
        // quotes, and a value can carry a further key with it, as the case with the \xff byte
        // does.
        payload += (payload.empty() ? "{\"" : ",\"") + key + "\":" + (key == field ? value : given);
    }
    return payload + "}";
}

const std::string kGood = With();

TEST(Incoming, TakesAReadingAsAStationSendsIt)
{
    std::string problem;
    const auto reading = ParseReading(kGood, problem);
    ASSERT_TRUE(reading) << problem;
    EXPECT_EQ(reading->seq, 17);
    EXPECT_EQ(service::UtcTimeText(reading->time), "2025-03-14T09:26:53.589Z");
    EXPECT_EQ(reading->power, 0.85);
    EXPECT_FALSE(reading->irradiance);  // the meter sent no number
    EXPECT_EQ(reading->wavelength, 405);
}

TEST(Incoming, RefusesWhatNoStationSends)
{
    struct Case {
        const char* what;
        std::string payload;
        const char* problem;  // a part of the reason
    };
    // Two of the numbers sit at the limits of their types: 9223372036854775808 is one more than
    // the largest int64, and 1e999 is beyond what a double can hold.
    const Case cases[] = {
        {"bad JSON", "{\"seq\":17,", ""},
        {"not an object", "[1,2]", ""},
        {"a key twice", R"({"seq":1,"seq":2})", "twice"},
        {"trailing text", kGood + "x", ""},
        {"bytes that are not UTF-8", With("power_W", "0.5,\"x\":\"\xff\""), "UTF-8"},
        {"missing seq", With("seq", ""), "no seq"},
        {"negative seq", With("seq", "-1"), "seq"},
        {"fractional seq", With("seq", "1.5"), "seq"},
        {"seq past int64", With("seq", "9223372036854775808"), "seq"},
        {"string power", With("power_W", "\"0.85\""), "power_W is not a number"},
        {"negative power", With("power_W", "-0.1"), "out of range"},
        {"infinite power", With("power_W", "1e999"), "too large"},
        {"boiling head", With("temperature_C", "5000"), "out of range"},
        {"time without zone", With("time", "\"2025-03-14T09:26:53.589\""), "time"},
        {"time of a day", With("time", "\"2025-03-14\""), "time"},
        {"time as a number", With("time", "1741944413589"), "time"},
        {"wavelength of a fraction", With("wavelength_nm", "405.5"), "wavelength_nm"},
        {"oversized", "{\"x\":\"" + std::string(5000, 'a') + "\"}", "bytes long"},
        {"too deep", std::string(20, '[') + std::string(20, ']'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that each case starts with an empty reason; otherwise the
        // text left by the case before could satisfy the checks below.
        std::string problem;
        EXPECT_FALSE(ParseReading(c.payload, problem));
        EXPECT_FALSE(problem.empty());
        // An empty expected part is found in any text, so for those cases only the refusal and a
        // non-empty reason count.
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

TEST(Incoming, ReadsTheTopicsSegmentsAsData)
{
    // ParseTopic has three outcomes, and this test tells them apart: a result with an empty
    // problem is a topic to read, no result is a topic to pass over, and a result with a problem
    // is a topic to refuse.
    const auto reading = ParseTopic("tavrin/lab-1/SIM00001/reading");
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->kind, IncomingTopic::Kind::Reading);
    EXPECT_EQ(reading->station, "lab-1");
    EXPECT_EQ(reading->serial, "SIM00001");
    EXPECT_TRUE(reading->problem.empty());
    EXPECT_EQ(ParseTopic("tavrin/lab/status")->kind, IncomingTopic::Kind::Status);
    EXPECT_EQ(ParseTopic("tavrin/lab/SIM1/state")->kind, IncomingTopic::Kind::State);
    // Topics of ours that are no status, state or reading are let pass unread.
    for (const char* other : {"tavrin/lab/SIM1/result", "tavrin/lab/SIM1/set/name",
                              "tavrin/lab/SIM1/reading/x", "other/lab/status"}) {
        EXPECT_FALSE(ParseTopic(other)) << other;
    }
    // Segments no station makes are refused, said with the reason.
    for (const std::string& bad : std::vector<std::string>{
             "tavrin/lab';DROP TABLE readings;--/SIM1/reading", "tavrin//SIM1/reading",
             "tavrin/lab/../reading", "tavrin/" + std::string(200, 'a') + "/status"}) {
        const auto parsed = ParseTopic(bad);
        // A refused topic must still give a result, since the reason travels in it; getting
        // nothing would mean the topic was passed over silently.
        ASSERT_TRUE(parsed) << bad;
        EXPECT_FALSE(parsed->problem.empty()) << bad;
    }
}

TEST(Incoming, TakesStatesAndStatuses)
{
    std::string problem;
    // In the raw string the backslashes reach the parser as JSON escapes, so the name comes out
    // with plain quotes around the A. A null wavelength is accepted.
    const auto state = ParseState(
        R"({"online":false,"serial":"SIM1","name":"Bench \"A\"","wavelength_nm":null})", problem);
    ASSERT_TRUE(state) << problem;
    EXPECT_FALSE(state->online);
    EXPECT_EQ(state->name, "Bench \"A\"");
    EXPECT_FALSE(ParseState(R"({"online":"yes","serial":"SIM1","name":"A"})", problem));
    EXPECT_FALSE(ParseState(R"({"online":true,"serial":"SIM1"})", problem));
    EXPECT_EQ(ParseStatus("offline", problem), false);
    EXPECT_FALSE(ParseStatus("{\"online\":true}", problem));
}

TEST(IsoTime, NamesTheSpanOfWhatIsWritten)
{
    struct Case {
        const char* text;
        const char* start;  // UtcTimeText of the start; nullptr: refused
        // In milliseconds, set by the last part that is written: a bare date spans 24 * 60 * 60 *
        // 1000 = 86400000, a time to the minute 60000, and 53.5 seconds, with one decimal, 100.
        int64_t length;
    };
    const Case cases[] = {
        {"2025-03-14", "2025-03-14T00:00:00.000Z", 86400000},
        {"2025-03-14T09:26", "2025-03-14T09:26:00.000Z", 60000},
        {"2025-03-14 09:26:53", "2025-03-14T09:26:53.000Z", 1000},
        {"2025-03-14T09:26:53.5Z", "2025-03-14T09:26:53.500Z", 100},
        {"2025-03-14T10:26:53.589+01:00", "2025-03-14T09:26:53.589Z", 1},
        {"2024-02-29", "2024-02-29T00:00:00.000Z", 86400000},
        {"2025-02-29", nullptr, 0},
        {"2025-13-01", nullptr, 0},
        {"2025-03-14T24:00", nullptr, 0},
        {"14.3.2025", nullptr, 0},
        {"2025-03-14T09:26:53Zx", nullptr, 0},
        {"1969-12-31", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto span = service::ParseIsoTime(c.text);
        // A refused text has no span to look into, so the case ends here, before the checks that
        // dereference it.
        if (c.start == nullptr) {
            EXPECT_FALSE(span);
            continue;
        }
        ASSERT_TRUE(span);
        EXPECT_EQ(service::UtcTimeText(span->start), c.start);
        EXPECT_EQ(span->length, c.length);
    }
}

TEST(ReadingStore, StoresAReadingOnceAndKeepsTheFirstOfAConflict)
{
    test::ScratchFolder folder;
    const auto file = folder.Path() / "nested" / "collect.sqlite3";
    std::string problem;
    const IncomingReading reading = *ParseReading(kGood, problem);
    const MeterKey meter{"lab", "SIM1"};
    {
        // The block closes this store before the same file is opened again below, so what the
        // second one knows of seq 17 has to come from the file.
        ReadingStore store(file);
        Batch batch;
        batch.readings.push_back({meter, reading, 1});
        // The two entries differ only in their last value and still count as one reading, so that
        // value plays no part in telling duplicates.
        batch.readings.push_back({meter, reading, 2});  // the broker's second delivery
        IncomingReading later = reading;
        later.seq = 20;  // 18 and 19 never came
        batch.readings.push_back({meter, later, 3});
        const CommitResult first = store.Commit(batch);
        // Of the three entries, seqs 17 and 20 are stored and the second 17 is the duplicate.
        EXPECT_EQ(first.stored, 2u);
        EXPECT_EQ(first.duplicates, 1u);
        EXPECT_TRUE(first.conflicts.empty());
    }
    ReadingStore store(file);  // opened again, as after a restart
    Batch again;
    again.readings.push_back({meter, reading, 4});
    IncomingReading other = reading;
    // Same meter and seq 17 as a stored reading but another power, 0.5 instead of 0.85: that makes
    // it a conflict, not a duplicate, and the stored row has to stay as it is.
    other.power = 0.5;
    again.readings.push_back({meter, other, 5});
    const CommitResult second = store.Commit(again);
    EXPECT_EQ(second.stored, 0u);
    EXPECT_EQ(second.duplicates, 1u);
    ASSERT_EQ(second.conflicts.size(), 1u);
    EXPECT_EQ(second.conflicts[0].second, 17);

    // The store above is still open, so this read-only connection works on the file beside it.
    Database db(file, Database::Mode::Read);
    CheckReadable(db);
    const auto summaries = query::Summarise(db, {});
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].readings, 2);
    // From 17 to 20 there are four seqs and two are stored, which leaves 18 and 19 missing.
    EXPECT_EQ(summaries[0].missing, 2);
    EXPECT_EQ(query::GapsText(summaries[0]), "18-19");
    int64_t power = 0;
    query::ForEachReading(db, {}, [&](const query::ReadingRow& row) {
        // This counts rows and adds up no power. A row may have no power, so that is checked
        // before the value is compared.
        power += row.power && *row.power == 0.85 ? 1 : 0;
        return true;
    });
    // The reading with seq 20 is a copy of the first and also has 0.85, so both rows match; had
    // the conflicting 0.5 replaced the stored value, the count would be 1.
    EXPECT_EQ(power, 2);  // the stored values, not the conflicting ones
}

}  // namespace
}  // namespace tavrin::collect
