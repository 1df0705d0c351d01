// tavrin collect as a lab runs it, against a real mosquitto on 127.0.0.1: three stations (tavrin
// serve over 4 simulated meters each) into one database that ends up holding exactly what their
// journals hold, through a stop of the collector; payloads that are no readings change nothing
// stored; tavrin query reads one meter's time range back and its summary shows a gap.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <set>
#include <thread>

#include "Broker.h"
#include "ServeProcess.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kWait = 60s;  // generous: the sanitizer build on a busy machine is slow

// station/serial -> the seqs stored, and how many rows hold them.
struct Stored {
    std::map<std::string, std::set<uint64_t>> seqs;
    std::size_t rows = 0;
};

Stored ReadDatabase(const fs::path& file)
{
    Stored stored;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return stored;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT m.station || '/' || m.serial, r.seq FROM readings AS r "
                           "JOIN meters AS m ON m.id = r.meter",
                           -1, &rows, nullptr) == SQLITE_OK) {
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const auto* meter = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
            stored.seqs[meter].insert(static_cast<uint64_t>(sqlite3_column_int64(rows, 1)));
            ++stored.rows;
        }
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return stored;
}

// Waits until `done` holds for the database; false after kWait.
template <typename Done>
bool WaitForDatabase(const fs::path& file, Done done)
{
    const auto deadline = Clock::now() + kWait;
    while (Clock::now() < deadline) {
        if (fs::exists(file) && done(ReadDatabase(file))) {
            return true;
        }
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

std::size_t StoredCount(const Stored& stored)
{
    std::size_t count = 0;
    for (const auto& [meter, seqs] : stored.seqs) {
        count += seqs.size();
    }
    return count;
}

class CollectProcess : public ToolProcess {
public:
    CollectProcess(const Broker& broker, const fs::path& db, const fs::path& folder)
        : ToolProcess({"collect", "--broker", broker.Url(), "--db", db.string()},
                      {{"XDG_CONFIG_HOME", (folder / "no-config").string()}})
    {}
    // Waits until it has subscribed.
    // Connected, and the broker has granted its subscriptions: what is published now comes.
    bool Connected() { return WaitForLog("subscribed: storing").has_value(); }
    // Ctrl+C; its exit status.
    std::optional<int> Stop()
    {
        Program().Interrupt();
        return Program().WaitForExit(kWait);
    }
};

std::string ReadingPayload(uint64_t seq, const std::string& time, const std::string& power)
{
    return "{\"seq\":" + std::to_string(seq) + ",\"time\":\"" + time + "\",\"power_W\":" + power +
           ",\"irradiance_W_per_cm2\":0.5,\"temperature_C\":24.5,\"wavelength_nm\":405}";
}

// "2025-03-14T09:00:SS".
std::string SecondOfNine(int second)
{
    return std::string("2025-03-14T09:00:") + (second < 10 ? "0" : "") + std::to_string(second);
}

TEST(Collect, StoresEveryStationsJournalOnceThroughAStop)
{
    Broker broker;
    TempDir folder;
    const fs::path db = folder.Path() / "collect.sqlite3";
    auto collect = std::make_unique<CollectProcess>(broker, db, folder.Path());
    ASSERT_TRUE(collect->Connected());

    const std::vector<std::string> stations = {"lab1", "lab2", "lab3"};
    std::vector<std::unique_ptr<ServeProcess>> serves;
    for (const std::string& station : stations) {
        fs::create_directories(folder.Path() / station);
        serves.push_back(std::make_unique<ServeProcess>(
            std::vector<std::string>{"--broker", broker.Url(), "--station", station, "--interval",
                                     "0.25"},
            std::map<std::string, std::string>{{"TAVRIN_DRIVER", "sim"},
                                               {"TAVRIN_SIM", "meters=4;pace=off"}},
            folder.Path() / station));
    }
    const auto started = Clock::now();
    ASSERT_TRUE(WaitForDatabase(db, [](const Stored& s) { return s.seqs.size() == 12; }))
        << "not every meter's readings arrived";

    // Stopped for 10 s: the broker keeps what comes meanwhile for the collector's session.
    ASSERT_EQ(collect->Stop(), 0);
    const std::size_t beforeStop = StoredCount(ReadDatabase(db));
    std::this_thread::sleep_for(10s);
    collect = std::make_unique<CollectProcess>(broker, db, folder.Path());
    ASSERT_TRUE(collect->Connected());

    // The stations run their 20 s (at least), then stop cleanly: their journals are final.
    std::this_thread::sleep_until(std::max(started + 20s, Clock::now() + 2s));
    for (auto& serve : serves) {
        serve->Program().Interrupt();
        ASSERT_EQ(serve->Program().WaitForExit(kWait), 0);
    }
    std::map<std::string, std::set<uint64_t>> journals;
    for (const std::string& station : stations) {
        for (const auto& meter : fs::directory_iterator(folder.Path() / station)) {
            if (meter.is_directory() && meter.path().filename().string().rfind("SIM", 0) == 0) {
                const auto seqs = JournalSeqs(meter.path());
                journals[station + "/" + meter.path().filename().string()] =
                    std::set<uint64_t>(seqs.begin(), seqs.end());
            }
        }
    }
    ASSERT_EQ(journals.size(), 12u);
    EXPECT_TRUE(WaitForDatabase(db, [&](const Stored& s) { return s.seqs == journals; }));
    const Stored stored = ReadDatabase(db);
    EXPECT_EQ(stored.seqs, journals);
    EXPECT_EQ(stored.rows, StoredCount(stored));  // none twice
    // The readings taken while it was away came after all.
    EXPECT_GT(StoredCount(stored), beforeStop + 12 * 4 * 8);

    ASSERT_EQ(collect->Stop(), 0);
    EXPECT_EQ(collect->CountLog("refused"), 0);
    EXPECT_TRUE(collect->WaitForLog("stopped: ").has_value());
}

TEST(Collect, RefusesWhatIsNoReadingAndQueryReadsItBack)
{
    Broker broker;
    TempDir folder;
    const fs::path db = folder.Path() / "collect.sqlite3";
    CollectProcess collect(broker, db, folder.Path());
    ASSERT_TRUE(collect.Connected());
    Subscriber publisher(broker, "tavrin/none");

    const std::string a = "tavrin/lab/SIM00001/";
    publisher.Publish(a + "state", "{\"online\":true,\"serial\":\"SIM00001\",\"name\":\"Bench A\"}",
                      true);
    // Seqs 1 to 10 a second apart, but 4 and 5: a gap made on purpose.
    for (int seq = 1; seq <= 10; ++seq) {
        if (seq != 4 && seq != 5) {
            publisher.Publish(a + "reading", ReadingPayload(seq, SecondOfNine(seq) + ".250Z",
                                                            "0.8" + std::to_string(seq)));
        }
    }
    const std::vector<std::pair<std::string, std::string>> bad = {
        {a + "reading", "{\"seq\":11,"},                                         // bad JSON
        {a + "reading", ReadingPayload(12, "2025-03-14T09:00:12Z", "\"0.8\"")},  // a string
        {a + "reading",
         "{\"time\":\"2025-03-14T09:00:13Z\",\"power_W\":1,"
         "\"irradiance_W_per_cm2\":1,\"temperature_C\":20,\"wavelength_nm\":405}"},
        {a + "reading", std::string(1 << 20, 'x')},                         // 1 MB of text
        {a + "reading", ReadingPayload(14, "2025-03-14T09:00:14Z", "-1")},  // negative power
        {a + "reading", ReadingPayload(15, "yesterday", "1")},              // no time
        {"tavrin/lab/SIM00002/reading", "{\"seq\":1,\"time\":\"2025-03-14T09:00:01Z\"}"},
        {"tavrin/lab';DROP TABLE readings;--/SIM00003/reading",
         ReadingPayload(1, "2025-03-14T09:00:01Z", "1")},
    };
    for (const auto& [topic, payload] : bad) {
        publisher.Publish(topic, payload);
    }
    // Another meter, sent last: once it is stored, everything before it was taken.
    publisher.Publish("tavrin/lab2/SIM00001/reading",
                      ReadingPayload(1, "2025-03-14T10:00:00.000Z", "0.5"));
    ASSERT_TRUE(WaitForDatabase(db, [](const Stored& s) { return s.seqs.size() == 2; }));
    const Stored stored = ReadDatabase(db);
    EXPECT_EQ(stored.seqs.at("lab/SIM00001"), (std::set<uint64_t>{1, 2, 3, 6, 7, 8, 9, 10}));
    EXPECT_EQ(stored.seqs.at("lab2/SIM00001"), (std::set<uint64_t>{1}));
    // Said once for each station and meter, and it goes on.
    EXPECT_TRUE(collect.WaitForLog("refused a reading from lab/SIM00002").has_value());
    EXPECT_EQ(collect.CountLog("refused a reading from lab/SIM00001"), 1);
    EXPECT_EQ(collect.CountLog("refused a reading from lab/SIM00002"), 1);
    ASSERT_EQ(collect.Stop(), 0);
    EXPECT_TRUE(collect.WaitForLog("8 payloads refused").has_value());

    const std::map<std::string, std::string> env = {
        {"XDG_CONFIG_HOME", (folder.Path() / "no-config").string()}};
    // One meter, by its name, in a time range: the ends are whole seconds, the last one whole.
    const ToolResult range = RunTool({"query", "--db", db.string(), "--meter", "bench a", "--from",
                                      "2025-03-14T09:00:02", "--to", "2025-03-14T09:00:07"},
                                     env);
    ASSERT_EQ(range.status, 0) << range.err;
    EXPECT_EQ(range.out,
              "seq,time_utc,serial,name,wavelength_nm,power_W,irradiance_W_per_cm2,temperature_C,"
              "station\n"
              "2,2025-03-14T09:00:02.250Z,SIM00001,Bench A,405,0.82,0.5,24.5,lab\n"
              "3,2025-03-14T09:00:03.250Z,SIM00001,Bench A,405,0.83,0.5,24.5,lab\n"
              "6,2025-03-14T09:00:06.250Z,SIM00001,Bench A,405,0.86,0.5,24.5,lab\n"
              "7,2025-03-14T09:00:07.250Z,SIM00001,Bench A,405,0.87,0.5,24.5,lab\n");
    const ToolResult json =
        RunTool({"query", "--db", db.string(), "--station", "lab2", "--format", "json"}, env);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\"station\":\"lab2\",\"serial\":\"SIM00001\",\"name\":\"SIM00001\",\"seq\":1,"
              "\"time\":\"2025-03-14T10:00:00.000Z\",\"power_W\":0.5,\"irradiance_W_per_cm2\":0.5,"
              "\"temperature_C\":24.5,\"wavelength_nm\":405}\n");
    const ToolResult summary = RunTool({"query", "--db", db.string(), "--summary"}, env);
    ASSERT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(
        summary.out,
        "station,serial,name,readings,first_seq,last_seq,first_time_utc,last_time_utc,"
        "missing,gaps\n"
        "lab,SIM00001,Bench A,8,1,10,2025-03-14T09:00:01.250Z,2025-03-14T09:00:10.250Z,2,"
        "4-5\n"
        "lab2,SIM00001,SIM00001,1,1,1,2025-03-14T10:00:00.000Z,2025-03-14T10:00:00.000Z,0,\n");

    // Mistakes are one line each.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"query", "--db", db.string(), "--from", "14.3.2025"},
          {"query", "--db", db.string(), "--meter", "nobody"},
          {"query", "--db", (folder.Path() / "none.sqlite3").string()}}) {
        const ToolResult wrong = RunTool(args, env);
        EXPECT_NE(wrong.status, 0);
        EXPECT_EQ(Lines(wrong.err).size(), 1u) << wrong.err;
    }
}

}  // namespace
}  // namespace tavrin::test
