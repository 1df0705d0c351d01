// The station service's threads meet only at the station board and the wakeup: the meter side
// posts readings, cards and results while the broker side takes them and the metrics endpoint
// reads the board over HTTP. Nothing may be lost or torn; ThreadSanitizer (scripts/test.sh,
// build/tsan) must see no race.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <thread>

#include "ToolRun.h"
#include "serve/Metrics.h"
#include "serve/MetricsServer.h"
#include "serve/StationBoard.h"
#include "mqtt/Wakeup.h"

namespace tavrin::serve {
namespace {

using namespace std::chrono_literals;

// Drives one StationBoard from several threads at once, in two tests. In the first, one thread
// posts 2000 rounds of readings, cards and results, another renders the metrics text, and the main
// thread takes the results and acknowledges what was written. In the second, two HTTP clients
// fetch the metrics page while a writer keeps journaling. An atomic flag ends the open loops, and
// the threads are joined before the final checks read the board or the page count.
constexpr int kRounds = 2000;

TEST(ServeThreads, MeterAndBrokerSidesShareTheBoard)
{
    Wakeup wakeup;
    StationBoard board(wakeup);
    std::atomic<bool> done{false};
    std::thread meterSide([&] {
        MeterCard card;
        card.serial = card.segment = "SIM00001";
        for (int k = 1; k <= kRounds; ++k) {
            Reading reading;
            reading.seq = static_cast<uint64_t>(k);
            reading.power = static_cast<float>(k);
            board.Journaled("SIM00001", reading);
            card.online = k % 2 == 0;
            board.PutCard(card);
            board.PostResult({"SIM00001", "name", true, ""});
            // The commands taken are dropped; what matters is that this thread empties the queue
            // while the main thread fills it.
            board.TakeCommands();
        }
        done = true;
        wakeup.Signal();
    });
    std::thread metrics([&] {
        while (!done) {
            MetricsText("lab", board.Entries(), board.Connected());
        }
    });
    std::size_t results = 0;
    uint64_t acknowledged = 0;
    // Both conditions are needed: when done is set, the last results may still lie on the board,
    // and they have to be counted too.
    while (!done || results < kRounds) {
        wakeup.Wait(-1, false, 10ms);
        results += board.TakeResults().size();
        for (const auto& [segment, entry] : board.Entries()) {
            // With a single segment on the board, the written sequence number may only grow from
            // one look to the next.
            EXPECT_GE(entry.written, acknowledged);
            acknowledged = entry.written;
            board.SetAcknowledged(segment, entry.written);
        }
        board.SetConnected(results % 2 == 0);
        board.PostCommand({"SIM00001", "name", "x"});
    }
    meterSide.join();
    metrics.join();
    EXPECT_EQ(results, static_cast<std::size_t>(kRounds));
    EXPECT_EQ(board.Entries().at("SIM00001").written, static_cast<uint64_t>(kRounds));
}

TEST(ServeThreads, MetricsAreScrapedWhileTheBoardChanges)
{
    Wakeup wakeup;
    StationBoard board(wakeup);
    const int port = test::FreePort();
    MetricsServer server("lab", board);
    server.Start({"127.0.0.1", port});
    std::atomic<bool> done{false};
    std::thread meterSide([&] {
        // Has no round limit, so the board keeps changing until the last scraper has finished.
        for (int k = 1; !done; ++k) {
            Reading reading;
            reading.seq = static_cast<uint64_t>(k);
            board.Journaled("SIM00001", reading);
        }
    });
    std::thread scrapers[2];
    std::atomic<int> pages{0};
    for (auto& scraper : scrapers) {
        scraper = std::thread([&] {
            httplib::Client client("127.0.0.1", port);
            for (int k = 0; k < 20; ++k) {
                const auto page = client.Get("/metrics");
                // A failed request gives an empty result, which must be tested before the status
                // is read; such a fetch is not counted.
                if (page && page->status == 200 &&
                    page->body.find("tavrin_readings_total{station=\"lab\"") != std::string::npos) {
                    ++pages;
                }
            }
        });
    }
    for (auto& scraper : scrapers) {
        scraper.join();
    }
    done = true;
    meterSide.join();
    server.Stop();
    // 2 scrapers with 20 fetches each, and every page must have come back complete.
    EXPECT_EQ(pages, 40);
}

}  // namespace
}  // namespace tavrin::serve
