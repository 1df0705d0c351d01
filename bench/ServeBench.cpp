// The station service under load, as a program (never a test): 16 simulated meters read once a
// second by `tavrin serve`, a real mosquitto on 127.0.0.1, and a subscriber on the same machine.
//
//   build/normal/bench/bench_serve [SECONDS]     (default 60 s of steady running)
//
// It reports
//  - the CPU time of the tavrin process per meter, as a share of one core (target < 0.2 %);
//  - the latency from a reading's time (the "time" field) to its arrival at the subscriber,
//    median and 99th percentile (target p99 < 50 ms);
//  - the rate at which a 10-minute backlog of all 16 meters (9,600 readings, journaled before
//    the service starts, as an outage leaves it) drains to the subscriber (target at least
//    5,000 readings per second).
#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessFigures.h"
#include "ToolRun.h"
#include "serve/Journal.h"
#include "service/UtcTime.h"

namespace {

using namespace std::chrono_literals;
using tavrin::bench::CpuSeconds;
using tavrin::bench::Percentile;
using tavrin::test::BackgroundProgram;
using tavrin::test::BackgroundStreams;
using tavrin::test::FreePort;
using tavrin::test::TempDir;

constexpr int kMeters = 16;
constexpr int kBacklogSeconds = 600;

// "2025-03-14T09:26:53.589Z" as a time point.
std::chrono::system_clock::time_point ParseTime(const std::string& text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &y, &mo, &d, &h, &mi, &s, &ms);
    using namespace std::chrono;
    return sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
}

struct Collector {
    std::mutex lock;
    std::vector<double> latencies;  // [ms], steady phase
    std::atomic<long> readings{0};
    std::atomic<long> backlogLeft{0};  // backlog readings not yet received
    std::chrono::steady_clock::time_point firstBacklog{}, lastBacklog{};
    std::atomic<bool> measuring{false};
};

void OnMessage(mosquitto*, void* object, const mosquitto_message* message)
{
    auto& collector = *static_cast<Collector*>(object);
    const auto now = std::chrono::system_clock::now();
    const std::string payload(static_cast<const char*>(message->payload),
                              static_cast<std::size_t>(message->payloadlen));
    const auto seqAt = payload.find("\"seq\":");
    const auto timeAt = payload.find("\"time\":\"");
    if (seqAt == std::string::npos || timeAt == std::string::npos) {
        return;
    }
    const long seq = std::stol(payload.substr(seqAt + 6));
    ++collector.readings;
    const std::lock_guard<std::mutex> hold(collector.lock);
    if (seq <= kBacklogSeconds) {
        if (collector.firstBacklog == std::chrono::steady_clock::time_point{}) {
            collector.firstBacklog = std::chrono::steady_clock::now();
        }
        collector.lastBacklog = std::chrono::steady_clock::now();
        --collector.backlogLeft;
    } else if (collector.measuring) {
        const auto taken = ParseTime(payload.substr(timeAt + 8, 24));
        collector.latencies.push_back(
            std::chrono::duration<double, std::milli>(now - taken).count());
    }
}

// Ten minutes of readings for each meter, as the service journals them during an outage.
void JournalBacklog(const std::filesystem::path& dataDir)
{
    for (int meter = 1; meter <= kMeters; ++meter) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "SIM%05d", meter);
        tavrin::serve::MeterJournal journal(dataDir / serial, 0);
        const auto start = std::chrono::system_clock::now() - std::chrono::seconds(kBacklogSeconds);
        for (int k = 0; k < kBacklogSeconds; ++k) {
            tavrin::serve::Reading reading;
            reading.time = tavrin::service::UtcTimeText(start + std::chrono::seconds(k));
            reading.serial = serial;
            reading.name = serial;
            reading.wavelength = 405;
            reading.power = 0.85f;
            reading.irradiance = 0.85f;
            reading.temperature = 24.0f;
            std::string error;
            journal.Append(reading, error);
        }
        journal.Sync();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int steadySeconds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 60;
    TempDir folder;
    const int port = FreePort();
    {
        std::ofstream config(folder.Path() / "mosquitto.conf");
        if (getuid() == 0) {
            config << "user root\n";
        }
        // The subscriber takes the whole backlog at once: nothing queued for it may be dropped.
        config << "listener " << port << " 127.0.0.1\nallow_anonymous true\n"
               << "max_queued_messages 0\n";
    }
    BackgroundProgram broker("/usr/sbin/mosquitto",
                             {"-c", (folder.Path() / "mosquitto.conf").string()}, {});
    std::this_thread::sleep_for(500ms);

    const auto dataDir = folder.Path() / "readings";
    JournalBacklog(dataDir);

    Collector collector;
    collector.backlogLeft = static_cast<long>(kMeters) * kBacklogSeconds;
    mosquitto_lib_init();
    mosquitto* client = mosquitto_new("bench-subscriber", true, &collector);
    mosquitto_message_callback_set(client, OnMessage);
    if (mosquitto_connect(client, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) {
        std::fprintf(stderr, "bench_serve: cannot reach mosquitto on port %d\n", port);
        return 1;
    }
    mosquitto_subscribe(client, nullptr, "tavrin/bench/+/reading", 1);
    mosquitto_loop_start(client);

    BackgroundProgram serve(
        TAVRIN_TOOL,
        {"serve", "--broker", "mqtt://127.0.0.1:" + std::to_string(port), "--station", "bench",
         "--data-dir", dataDir.string(), "--interval", "1"},
        {{"TAVRIN_DRIVER", "sim"},
         {"TAVRIN_SIM", "meters=" + std::to_string(kMeters)},
         {"XDG_CONFIG_HOME", (folder.Path() / "config").string()}},
        BackgroundStreams{false, false});

    // The backlog drains first; then the steady running is measured.
    const auto drainDeadline = std::chrono::steady_clock::now() + 120s;
    while (collector.backlogLeft > 0 && std::chrono::steady_clock::now() < drainDeadline) {
        std::this_thread::sleep_for(10ms);
    }
    double drainSeconds = 0.0;
    {
        const std::lock_guard<std::mutex> hold(collector.lock);
        drainSeconds =
            std::chrono::duration<double>(collector.lastBacklog - collector.firstBacklog).count();
    }
    const long drained = static_cast<long>(kMeters) * kBacklogSeconds - collector.backlogLeft;

    std::this_thread::sleep_for(10s);  // the meters taken in, the service settled
    collector.measuring = true;
    const double cpuStart = CpuSeconds(serve.Pid());
    const auto wallStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(steadySeconds));
    const double cpu = CpuSeconds(serve.Pid()) - cpuStart;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    collector.measuring = false;

    std::vector<double> latencies;
    {
        const std::lock_guard<std::mutex> hold(collector.lock);
        latencies = collector.latencies;
    }
    const double perMeter = 100.0 * cpu / wall / kMeters;
    std::printf("tavrin serve, %d simulated meters, 1 reading per second each, %d s measured\n",
                kMeters, steadySeconds);
    std::printf("  CPU per meter            %8.3f %% of one core   (target < 0.2 %%)\n", perMeter);
    std::printf(
        "  latency to subscriber    p50 %6.1f ms  p99 %6.1f ms  max %6.1f ms  (%zu readings; "
        "target p99 < 50 ms)\n",
        Percentile(latencies, 0.5), Percentile(latencies, 0.99), Percentile(latencies, 1.0),
        latencies.size());
    std::printf(
        "  10-minute backlog        %ld readings drained in %.3f s: %.0f readings/s "
        "(target >= 5000/s)\n",
        drained, drainSeconds, drainSeconds > 0 ? drained / drainSeconds : 0.0);
    mosquitto_disconnect(client);
    mosquitto_loop_stop(client, true);
    mosquitto_destroy(client);
    return 0;
}
