// A fleet through one broker, as a program (never a test): station processes (`tavrin serve`
// over simulated meters, a reading per meter per second) publish to one mosquitto on 127.0.0.1,
// and one `tavrin collect` stores everything in one database.
//
//   build/normal/bench/bench_fleet [SECONDS [STATIONS [METERS [LIMIT]]]]
//                                   (default 300 s, 20 x 8; LIMIT 0 leaves out the limit's search)
//
// It reports
//  - the readings lost: those the stations' journals hold and the database does not, once the
//    stations have stopped and the collector has caught up (target 0);
//  - the collector's CPU, as a share of one core;
//  - its lag behind the newest reading: how old the newest stored reading is, sampled every
//    quarter second (median, 99th percentile, largest; with a reading a second per meter and
//    the stations' clocks spread over the second, some 0.1 s of it is the interval itself;
//    target under 2 s);
//  - the database's size per million readings;
//  - the machine's limit: a publisher in this program then stands in for ever more stations
//    (8 meters each, a reading per meter per second), doubling every 20 s, until the
//    collector's lag passes 2 s; the last count it kept up with is its limit here.
#include <mosquitto.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Broker.h"
#include "ProcessFigures.h"
#include "ServeProcess.h"
#include "service/UtcTime.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tavrin::bench::CpuSeconds;
using tavrin::bench::Percentile;
using tavrin::test::Broker;
using tavrin::test::ServeProcess;
using tavrin::test::Subscriber;
using tavrin::test::TempDir;
using tavrin::test::ToolProcess;

constexpr double kLagLimit = 2.0;  // [s]

int64_t NowMs()
{
    return tavrin::service::UnixMilliseconds(std::chrono::system_clock::now());
}

// A read-only look at the collector's database.
class DatabaseLook {
public:
    explicit DatabaseLook(const fs::path& file)
    {
        sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~DatabaseLook() { sqlite3_close(m_db); }

    // The first column of the first row of `sql`; 0 when none.
    int64_t Number(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        int64_t value = 0;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        return value;
    }
    int64_t Readings() { return Number("SELECT count(*) FROM readings"); }
    // [s] how old the newest stored reading is.
    double Lag()
    {
        const int64_t newest = Number("SELECT max(time_ms) FROM readings");
        return newest == 0 ? 0.0 : static_cast<double>(NowMs() - newest) / 1000.0;
    }

private:
    sqlite3* m_db = nullptr;
};

class Collect : public ToolProcess {
public:
    Collect(const Broker& broker, const fs::path& db, const fs::path& folder)
        : ToolProcess({"collect", "--broker", broker.Url(), "--db", db.string()},
                      {{"XDG_CONFIG_HOME", (folder / "no-config").string()}})
    {
        WaitForLog("subscribed: storing");
    }
    void Stop()
    {
        Program().Interrupt();
        Program().WaitForExit(60s);
    }
};

struct LagFigures {
    double median = 0, p99 = 0, largest = 0;
};

// Samples the lag every quarter second until `until`.
LagFigures SampleLag(DatabaseLook& look, Clock::time_point until)
{
    std::vector<double> lags;
    while (Clock::now() < until) {
        lags.push_back(look.Lag());
        std::this_thread::sleep_for(250ms);
    }
    return {Percentile(lags, 0.5), Percentile(lags, 0.99), Percentile(lags, 1.0)};
}

void Fleet(int seconds, int stations, int meters)
{
    Broker broker;
    TempDir folder;
    const fs::path db = folder.Path() / "collect.sqlite3";
    Collect collect(broker, db, folder.Path());
    std::vector<std::unique_ptr<ServeProcess>> serves;
    for (int k = 0; k < stations; ++k) {
        const std::string station = "station" + std::to_string(k + 1);
        fs::create_directories(folder.Path() / station);
        serves.push_back(std::make_unique<ServeProcess>(
            std::vector<std::string>{"--broker", broker.Url(), "--station", station, "--interval",
                                     "1"},
            std::map<std::string, std::string>{
                {"TAVRIN_DRIVER", "sim"},
                {"TAVRIN_SIM", "meters=" + std::to_string(meters) + ";pace=off"}},
            folder.Path() / station));
    }
    for (auto& serve : serves) {
        serve->WaitForLog("ready", 60s);
    }
    std::printf("fleet: %d stations x %d meters, %d s, one collector\n", stations, meters, seconds);
    std::fflush(stdout);
    DatabaseLook look(db);
    const double cpuStart = CpuSeconds(collect.Program().Pid());
    const auto start = Clock::now();
    const LagFigures lag = SampleLag(look, start + std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds(collect.Program().Pid()) - cpuStart;

    for (auto& serve : serves) {
        serve->Program().Interrupt();
    }
    int64_t journaled = 0;
    for (int k = 0; k < stations; ++k) {
        serves[k]->Program().WaitForExit(60s);
        for (const auto& meter :
             fs::directory_iterator(folder.Path() / ("station" + std::to_string(k + 1)))) {
            if (meter.is_directory() && meter.path().filename().string().rfind("SIM", 0) == 0) {
                journaled += static_cast<int64_t>(tavrin::test::JournalSeqs(meter.path()).size());
            }
        }
    }
    // The collector catches up with what the stations sent last.
    int64_t stored = 0;
    for (const auto deadline = Clock::now() + 60s; Clock::now() < deadline;) {
        stored = look.Readings();
        if (stored >= journaled) {
            break;
        }
        std::this_thread::sleep_for(500ms);
    }
    collect.Stop();  // checkpoints the WAL into the database file
    const double bytes = static_cast<double>(fs::file_size(db));
    std::printf("  readings journaled %lld, stored %lld, lost %lld\n",
                static_cast<long long>(journaled), static_cast<long long>(stored),
                static_cast<long long>(journaled - stored));
    std::printf("  collector CPU %.2f %% of one core (%.1f s in %.0f s)\n", 100.0 * cpu / wall, cpu,
                wall);
    std::printf("  lag behind the newest reading: median %.2f s, p99 %.2f s, largest %.2f s\n",
                lag.median, lag.p99, lag.largest);
    std::printf("  database %.1f MB, %.1f MB per million readings\n", bytes / 1e6,
                stored > 0 ? bytes / static_cast<double>(stored) : 0.0);
    std::fflush(stdout);
}

// Stands in for `stations` stations of 8 meters, each publishing a reading a second.
class StandIn {
public:
    StandIn(const Broker& broker, int stations) : m_publisher(broker, "bench/none")
    {
        for (int s = 0; s < stations; ++s) {
            for (int m = 0; m < 8; ++m) {
                m_topics.push_back("tavrin/standin" + std::to_string(s) + "/SIM0000" +
                                   std::to_string(m + 1) + "/reading");
            }
        }
    }
    // Publishes one second's readings, spread over the second.
    void Second()
    {
        const auto start = Clock::now();
        ++m_seq;
        for (std::size_t k = 0; k < m_topics.size(); ++k) {
            const std::string time = tavrin::service::UtcTimeText(NowMs());
            m_publisher.Publish(m_topics[k],
                                "{\"seq\":" + std::to_string(m_seq) + ",\"time\":\"" + time +
                                    "\",\"power_W\":0.85,\"irradiance_W_per_cm2\":"
                                    "0.85,\"temperature_C\":24.0,\"wavelength_nm\":405}");
            std::this_thread::sleep_until(
                start + 1s * (static_cast<double>(k + 1) / static_cast<double>(m_topics.size())));
        }
    }

private:
    Subscriber m_publisher;
    std::vector<std::string> m_topics;
    int64_t m_seq = 0;
};

void Limit()
{
    std::printf("limit: stand-in stations of 8 meters, doubling every 20 s\n");
    std::fflush(stdout);
    int keptUp = 0;
    for (int stations = 20; stations <= 5120; stations *= 2) {
        Broker broker;
        TempDir folder;
        const fs::path db = folder.Path() / "collect.sqlite3";
        Collect collect(broker, db, folder.Path());
        StandIn standIn(broker, stations);
        DatabaseLook look(db);
        const double cpuStart = CpuSeconds(collect.Program().Pid());
        std::vector<double> lags;
        const auto start = Clock::now();
        while (Clock::now() - start < 20s) {
            standIn.Second();
            lags.push_back(look.Lag());
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds(collect.Program().Pid()) - cpuStart;
        const double p99 = Percentile(lags, 0.99);
        std::printf(
            "  %5d stations (%6d readings/s asked, %8.0f stored/s): collector CPU "
            "%5.1f %%, lag p99 %.2f s\n",
            stations, stations * 8, static_cast<double>(look.Readings()) / wall, 100.0 * cpu / wall,
            p99);
        std::fflush(stdout);
        collect.Stop();
        if (p99 > kLagLimit) {
            break;
        }
        keptUp = stations;
    }
    std::printf("  the collector kept up with %d stations (%d readings a second)\n", keptUp,
                keptUp * 8);
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 300;
    const int stations = argc > 2 ? std::atoi(argv[2]) : 20;
    const int meters = argc > 3 ? std::atoi(argv[3]) : 8;
    mosquitto_lib_init();
    Fleet(seconds, stations, meters);
    if (argc <= 4 || std::atoi(argv[4]) != 0) {
        Limit();
    }
    mosquitto_lib_cleanup();
    return 0;
}
