// tavrin serve as a lab runs it: simulated meters, a real mosquitto on 127.0.0.1, a subscriber
// that sees what a dashboard sees. Readings arrive with their fields and units and no gap in
// seq, through a broker outage and a killed service; pulled meters go offline and come back;
// Home Assistant finds the meters; settings come over the network only when allowed; a broker
// that cannot be used is one clear log line while the journal goes on; /metrics passes
// promtool.
#include <gtest/gtest.h>

#include <httplib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>
#include <fstream>
#include <map>
#include <set>

#include "Broker.h"
#include "ServeProcess.h"
#include "SimProgram.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWait = 30s;  // generous: the sanitizer build on a busy machine is slow

// The environment that makes the tool use simulated meters: a count of 2 gives
// "meters=2;pace=off", and the tests then find them as SIM00001 and SIM00002.
std::map<std::string, std::string> SimMeters(int count)
{
    return {{"TAVRIN_DRIVER", "sim"},
            {"TAVRIN_SIM", "meters=" + std::to_string(count) + ";pace=off"}};
}

// The station "lab" is the second level of the topics the tests look for, so changing it here
// means changing them too. `more` goes last.
std::vector<std::string> Args(const Broker& broker, std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"--broker", broker.Url(), "--station",
                                     "lab",      "--interval", "0.2"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string ReadingTopic(const std::string& serial)
{
    return "tavrin/lab/" + serial + "/reading";
}

// The seqs of a meter's readings, in the order they arrived.
std::vector<uint64_t> Arrived(const std::vector<Message>& messages, const std::string& serial)
{
    std::vector<uint64_t> seqs;
    for (const Message& message : messages) {
        if (message.topic == ReadingTopic(serial)) {
            seqs.push_back(std::stoull(*JsonField(message.payload, "seq")));
        }
    }
    return seqs;
}

// Every seq from 1 to `last` arrived, each the first time after all before it; a copy of one
// already seen (sent again after a lost connection) is dropped, as subscribers do.
void ExpectWholeSeries(const std::vector<uint64_t>& arrived, uint64_t last)
{
    // With 1, 2, 3, 2, 3, 4 the second 2 and 3 are skipped, `expected` ends at 5 and the series
    // counts as whole up to 4. With 1, 2, 4 the assertion fails at 4, where 3 was due. More
    // readings than `last` are fine, since the service keeps sending while the test looks.
    uint64_t expected = 1;
    std::set<uint64_t> seen;
    for (uint64_t seq : arrived) {
        if (seen.count(seq) != 0) {
            continue;
        }
        ASSERT_EQ(seq, expected) << "out of order or a gap";
        seen.insert(seq);
        ++expected;
    }
    EXPECT_GE(expected - 1, last);
}

// Waits until the meter's readings up to `seq` have all arrived.
bool WaitForSeries(Subscriber& subscriber, const std::string& serial, uint64_t seq)
{
    return subscriber.WaitFor(
        [&](const std::vector<Message>& messages) {
            // Counting distinct seqs keeps repeated copies from ending the wait early: 1 to 9 with
            // 9 twice is still nine. It does not prove the order: 1 to 9 and then 11 would satisfy
            // a wait for 10, so the tests follow it with ExpectWholeSeries. The check for an empty
            // set protects rbegin.
            const auto seqs = Arrived(messages, serial);
            const std::set<uint64_t> seen(seqs.begin(), seqs.end());
            return !seen.empty() && seen.size() >= seq && *seen.rbegin() >= seq;
        },
        kWait);
}

// The last message on `topic`, if any.
std::optional<Message> LastIn(const std::vector<Message>& messages, const std::string& topic)
{
    // Goes through the whole list and keeps the latest match. It takes the vector rather than the
    // subscriber, so it can be used inside a WaitFor condition, where the subscriber's lock is
    // already held.
    std::optional<Message> last;
    for (const Message& message : messages) {
        if (message.topic == topic) {
            last = message;
        }
    }
    return last;
}

// Takes the lock through Messages(), so it must stay out of WaitFor conditions; LastIn is for
// those.
std::optional<Message> Last(Subscriber& subscriber, const std::string& topic)
{
    return LastIn(subscriber.Messages(), topic);
}

// Judges just the newest message on the topic: once it is reached from the back, its payload
// decides. A state that held `part` earlier but has since been replaced does not count, so waiting
// for "online":true after a pull really waits for the meter's return.
bool WaitForPayload(Subscriber& subscriber, const std::string& topic, const std::string& part)
{
    return subscriber.WaitFor(
        [&](const std::vector<Message>& messages) {
            for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
                if (m->topic == topic) {
                    return m->payload.find(part) != std::string::npos;
                }
            }
            return false;
        },
        kWait);
}

TEST(Serve, ReadingsArriveWithTheirFieldsAndNoGap)
{
    Broker broker;
    TempDir data;
    // The subscriber comes before the service because readings are not retained: one published
    // before the subscription would be missed and the series would not start at 1. Being declared
    // later, the service is also destroyed first, while broker and subscriber still exist.
    Subscriber subscriber(broker, "tavrin/#");
    ServeProcess serve(Args(broker), SimMeters(2), data.Path());
    for (const char* serial : {"SIM00001", "SIM00002"}) {
        ASSERT_TRUE(WaitForSeries(subscriber, serial, 10)) << serial;
    }
    const auto messages = subscriber.Messages();
    for (const char* serial : {"SIM00001", "SIM00002"}) {
        SCOPED_TRACE(serial);
        ExpectWholeSeries(Arrived(messages, serial), 10);
        const Message reading = *Last(subscriber, ReadingTopic(serial));
        EXPECT_FALSE(reading.retained);
        const std::string& json = reading.payload;
        const std::string time = *JsonField(json, "time");
        EXPECT_EQ(time.size(), 24u) << time;  // 2025-03-14T09:26:53.589Z
        EXPECT_EQ(time.back(), 'Z');
        // The simulated 405 nm LED: about 0.85 W, on 1 cm^2, at about 24 deg C.
        EXPECT_NEAR(std::stod(*JsonField(json, "power_W")), 0.85, 0.05) << json;
        EXPECT_NEAR(std::stod(*JsonField(json, "irradiance_W_per_cm2")), 0.85, 0.05) << json;
        EXPECT_NEAR(std::stod(*JsonField(json, "temperature_C")), 24.0, 1.0) << json;
        EXPECT_EQ(*JsonField(json, "wavelength_nm"), "405");
        // The state is waited for until it holds the head's serial number, and just then are its
        // other fields read.
        ASSERT_TRUE(WaitForPayload(subscriber, "tavrin/lab/" + std::string(serial) + "/state",
                                   "\"head_serial\":1001"));
        const std::string state =
            Last(subscriber, "tavrin/lab/" + std::string(serial) + "/state")->payload;
        EXPECT_EQ(*JsonField(state, "online"), "true");
        EXPECT_EQ(*JsonField(state, "name"), serial);
        EXPECT_EQ(*JsonField(state, "wavelength_nm"), "405");
        EXPECT_EQ(*JsonField(state, "software_version"), "1.25");
    }
    EXPECT_EQ(Last(subscriber, "tavrin/lab/status")->payload, "online");

    // Ctrl+C: the states go offline, then the station, and the journal holds every reading.
    serve.Program().Interrupt();
    ASSERT_EQ(serve.Program().WaitForExit(kWait), 0);
    ASSERT_TRUE(WaitForPayload(subscriber, "tavrin/lab/status", "offline"));
    // Read without a further wait: the station's "offline" has arrived, and the meter's state must
    // have come before it.
    EXPECT_EQ(*JsonField(Last(subscriber, "tavrin/lab/SIM00001/state")->payload, "online"),
              "false");
    // Read after the process has ended, so the journal no longer grows. Its seqs must be 1, 2, 3
    // and so on without a gap, and its size is then the last seq the subscriber must have
    // received.
    const auto journal = JournalSeqs(data.Path() / "SIM00001");
    ASSERT_FALSE(journal.empty());
    for (std::size_t k = 0; k < journal.size(); ++k) {
        ASSERT_EQ(journal[k], k + 1);
    }
    ExpectWholeSeries(Arrived(subscriber.Messages(), "SIM00001"), journal.size());
}

TEST(Serve, ABrokerOutageLosesNothing)
{
    Broker broker;
    TempDir data;
    Subscriber subscriber(broker, "tavrin/lab/+/reading");
    ServeProcess serve(Args(broker), SimMeters(2), data.Path());
    // Some readings must be through first, so that the outage falls in the middle of a running
    // series.
    ASSERT_TRUE(WaitForSeries(subscriber, "SIM00002", 3));

    broker.Stop();
    ASSERT_TRUE(serve.WaitForLog("lost the broker"));
    std::this_thread::sleep_for(30s);  // the outage itself: the journal goes on meanwhile
    // Counted while the broker is still down, so these readings include the whole outage. At one
    // per 0.2 s, 30 s make about 150; asking for more than 100 leaves room for a slow machine.
    const uint64_t journaled = JournalSeqs(data.Path() / "SIM00001").size();
    EXPECT_GT(journaled, 100u);
    broker.Start();

    for (const char* serial : {"SIM00001", "SIM00002"}) {
        SCOPED_TRACE(serial);
        // Five more than were journaled at the end of the outage, so that readings made after it
        // must follow the backlog too. The check below starts again at 1 and so covers the seam
        // between live and stored readings.
        ASSERT_TRUE(WaitForSeries(subscriber, serial, journaled + 5));
        ExpectWholeSeries(Arrived(subscriber.Messages(), serial), journaled + 5);
    }
    // Each failed attempt during the outage is not a line of its own.
    EXPECT_LE(serve.CountLog("cannot use the broker"), 1) << serve.Log().size();
}

TEST(Serve, AKilledServiceLeavesAWholeJournalAndCatchesUp)
{
    Broker broker;
    TempDir data;
    Subscriber subscriber(broker, "tavrin/#");
    {
        ServeProcess serve(Args(broker), SimMeters(1), data.Path());
        ASSERT_TRUE(WaitForSeries(subscriber, "SIM00001", 5));
        // SIGKILL cannot be caught, so the service gets no chance to finish its journal or take
        // leave of the broker.
        kill(serve.Program().Pid(), SIGKILL);
        serve.Program().WaitForExit(kWait);
    }
    // The broker says so for the dead station (its will).
    ASSERT_TRUE(WaitForPayload(subscriber, "tavrin/lab/status", "offline"));
    const fs::path meter = data.Path() / "SIM00001";
    // Because seqs start at 1 without gaps, the number of whole lines is also the last whole seq.
    // If it is 40, the half line appended below begins with 41 and has no newline, as a write
    // broken off would leave it.
    const uint64_t whole = JournalSeqs(meter).size();
    fs::path newest;
    for (const auto& entry : fs::directory_iterator(meter)) {
        // Picks the journal file whose name sorts last. The empty starting path sorts before any
        // name, and files of other kinds leave the choice as it was.
        newest = entry.path().extension() == ".csv" ? std::max(newest, entry.path()) : newest;
    }
    // A write cut short by the crash.
    std::ofstream(newest, std::ios::app) << whole + 1 << ",2025-03-14T09:2";

    // Back, with the broker away: the backlog waits in the journal.
    broker.Stop();
    // Same data folder as the killed process, so this one has to carry on its journal. Both log
    // lines are awaited before the broker returns, which makes sure that the service has met the
    // torn line and the missing broker.
    ServeProcess again(Args(broker), SimMeters(1), data.Path());
    ASSERT_TRUE(again.WaitForLog("cut a torn last line"));
    ASSERT_TRUE(again.WaitForLog("cannot use the broker"));
    broker.Start();
    // If 40 whole readings were left, the subscriber must end up with 1 to 50 in order. The new
    // process therefore has to go on at 41, using again the seq of the line that was cut, and must
    // send what the first one had not delivered.
    ASSERT_TRUE(WaitForSeries(subscriber, "SIM00001", whole + 10));
    ExpectWholeSeries(Arrived(subscriber.Messages(), "SIM00001"), whole + 10);
    // The service is still writing here; JournalSeqs passes over a last line without its newline,
    // so this read does not trip over one in progress.
    const auto seqs = JournalSeqs(meter);
    for (std::size_t k = 0; k < seqs.size(); ++k) {
        ASSERT_EQ(seqs[k], k + 1);
    }
}

TEST(Serve, APulledMeterGoesOfflineAndItsSeriesGoesOn)
{
    // The simulator is a program of its own here, so that the test can pull and plug meters while
    // the service runs; its Vars replace SimMeters as the service's environment.
    SimProgram sim("meters=2");
    ASSERT_TRUE(sim.Started());
    Broker broker;
    TempDir data;
    Subscriber subscriber(broker, "tavrin/#");
    ServeProcess serve(Args(broker), sim.Vars(), data.Path());
    ASSERT_TRUE(WaitForSeries(subscriber, "SIM00002", 3));

    const std::string state = "tavrin/lab/SIM00002/state";
    sim.Command("pull 2");
    // The clock starts when the command has returned and stops at the arrival time the subscriber
    // noted, so the time this thread needs to wake up is not counted.
    const auto pulled = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitForPayload(subscriber, state, "\"online\":false"));
    const auto noticed = Last(subscriber, state)->when - pulled;
    EXPECT_LT(noticed, 2s)
        << std::chrono::duration_cast<std::chrono::milliseconds>(noticed).count();
    // The last reading before the gap. If it is 7, the meter must reach 10 after it is plugged in
    // again, with 8 following 7: coming back must not restart the numbering.
    const uint64_t before = Arrived(subscriber.Messages(), "SIM00002").back();

    sim.Command("plug 2");
    ASSERT_TRUE(WaitForPayload(subscriber, state, "\"online\":true"));
    ASSERT_TRUE(WaitForSeries(subscriber, "SIM00002", before + 3));
    ExpectWholeSeries(Arrived(subscriber.Messages(), "SIM00002"), before + 3);
    // The other meter went on all the while.
    ExpectWholeSeries(Arrived(subscriber.Messages(), "SIM00001"), before);
}

TEST(Serve, HomeAssistantFindsEachMeterAndAsksAgain)
{
    Broker broker;
    TempDir data;
    Subscriber subscriber(broker, "homeassistant/#");
    ServeProcess serve(Args(broker, {"--ha-discovery"}), SimMeters(1), data.Path());
    const std::string prefix = "homeassistant/sensor/tavrin_SIM00001/";
    // Counts messages, not different topics, so a configuration sent a second time counts again.
    // That is what makes the repeat at the end of the test visible.
    auto configs = [&](const std::vector<Message>& messages) {
        std::size_t count = 0;
        for (const Message& message : messages) {
            count += message.topic.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    };
    // Three, because one configuration each is expected for power, irradiance and temperature.
    ASSERT_TRUE(subscriber.WaitFor([&](const auto& m) { return configs(m) >= 3; }, kWait));
    struct Sensor {
        const char* id;
        const char* deviceClass;
        const char* unit;
    };
    // The units are spelled as UTF-8 bytes: C2 B2 is the superscript two, C2 B0 the degree sign.
    // The latter stands in a literal of its own because a hex escape takes in as many hex digits
    // as follow, and the C of Celsius would be read as one of them.
    for (const Sensor& sensor :
         {Sensor{"power", "power", "W"}, Sensor{"irradiance", "irradiance", "W/m\xC2\xB2"},
          Sensor{"temperature", "temperature",
                 "\xC2\xB0"
                 "C"}}) {
        SCOPED_TRACE(sensor.id);
        const auto config = Last(subscriber, prefix + sensor.id + "/config");
        ASSERT_TRUE(config);
        const std::string& json = config->payload;
        EXPECT_EQ(*JsonField(json, "device_class"), sensor.deviceClass);
        EXPECT_EQ(*JsonField(json, "unit_of_measurement"), sensor.unit);
        EXPECT_EQ(*JsonField(json, "state_class"), "measurement");
        EXPECT_EQ(*JsonField(json, "state_topic"), "tavrin/lab/SIM00001/reading");
        EXPECT_EQ(*JsonField(json, "unique_id"), std::string("tavrin_SIM00001_") + sensor.id);
        // These keys lie in nested objects or arrays, which JsonField is not made for, so the raw
        // text is searched instead.
        EXPECT_NE(json.find("\"identifiers\":[\"tavrin_SIM00001\"]"), std::string::npos);
        EXPECT_NE(json.find("\"manufacturer\":\"Norvane\""), std::string::npos);
        EXPECT_NE(json.find("\"topic\":\"tavrin/lab/status\""), std::string::npos);
        EXPECT_NE(json.find("\"topic\":\"tavrin/lab/SIM00001/state\""), std::string::npos);
    }
    // Waited for rather than checked once, so a configuration that gains the version later is
    // accepted too. LastIn is used because the condition runs under the subscriber's lock.
    ASSERT_TRUE(subscriber.WaitFor(
        [&](const auto& messages) {
            const auto config = LastIn(messages, prefix + "power/config");
            return config && config->payload.find("\"sw_version\":\"1.25\"") != std::string::npos;
        },
        kWait));

    // Home Assistant restarts and says so: the configurations come again.
    const std::size_t before = configs(subscriber.Messages());
    subscriber.Publish("homeassistant/status", "online");
    ASSERT_TRUE(subscriber.WaitFor([&](const auto& m) { return configs(m) >= before + 3; }, kWait));
}

TEST(Serve, SettingsFromTheNetworkOnlyWhenAllowed)
{
    Broker broker;
    TempDir data;
    Subscriber subscriber(broker, "tavrin/#");
    const std::string set = "tavrin/lab/SIM00001/set/";
    const std::string result = "tavrin/lab/SIM00001/result";
    {
        // The block ends this process before the next one opens the same journal folder.
        ServeProcess off(Args(broker), SimMeters(1), data.Path());
        ASSERT_TRUE(WaitForSeries(subscriber, "SIM00001", 2));
        subscriber.Publish(set + "wavelength", "365");
        // A setting that is ignored leaves nothing to wait for, so five further readings give it
        // time to take effect. The wavelength must still be 405 after them, and no result may have
        // been published.
        const uint64_t now = Arrived(subscriber.Messages(), "SIM00001").back();
        ASSERT_TRUE(WaitForSeries(subscriber, "SIM00001", now + 5));
        EXPECT_EQ(*JsonField(Last(subscriber, ReadingTopic("SIM00001"))->payload, "wavelength_nm"),
                  "405");
        EXPECT_FALSE(Last(subscriber, result));
    }
    ServeProcess on(Args(broker, {"--accept-commands"}), SimMeters(1), data.Path());
    ASSERT_TRUE(WaitForPayload(subscriber, "tavrin/lab/SIM00001/state", "\"online\":true"));
    // The log belongs to the new process, whereas the subscriber's list also still holds what the
    // first one published; this line shows that the new one itself is connected.
    ASSERT_TRUE(on.WaitForLog("connected to the broker"));
    auto answer = [&](const std::string& setting, const std::string& value) {
        // The position is noted before publishing, so an answer that comes at once still lies
        // behind it and results of earlier settings are not mistaken for this one. The settings go
        // one at a time, so the last result is the one asked for.
        const std::size_t before = subscriber.Messages().size();
        subscriber.Publish(set + setting, value);
        const bool came = subscriber.WaitFor(
            [&](const std::vector<Message>& messages) {
                for (std::size_t k = before; k < messages.size(); ++k) {
                    if (messages[k].topic == result) {
                        return true;
                    }
                }
                return false;
            },
            kWait);
        return came ? Last(subscriber, result)->payload : std::string("(no result)");
    };
    // Applied, and read back from the meter in the next readings.
    EXPECT_EQ(*JsonField(answer("wavelength", "365"), "ok"), "true");
    EXPECT_TRUE(WaitForPayload(subscriber, ReadingTopic("SIM00001"), "\"wavelength_nm\":365"));
    struct Refusal {
        const char* setting;
        const char* value;
        const char* said;
    };
    // Four different grounds for refusal: a number outside the range, a text that is no number, a
    // setting that does not exist, and a name with a line break in it.
    for (const Refusal& refusal :
         {Refusal{"wavelength", "1000", "outside the meter's range of 320 to 750 nm"},
          Refusal{"wavelength", "abc", "'abc' is not a whole number of nanometres"},
          Refusal{"calibration", "1", "unknown setting 'calibration'"},
          Refusal{"name", "two\nlines", "control characters"}}) {
        SCOPED_TRACE(refusal.value);
        const std::string payload = answer(refusal.setting, refusal.value);
        EXPECT_EQ(*JsonField(payload, "ok"), "false") << payload;
        EXPECT_NE(JsonField(payload, "error")->find(refusal.said), std::string::npos) << payload;
        EXPECT_TRUE(on.WaitForLog(std::string("set/") + refusal.setting + " for SIM00001 refused"));
    }
    // A valid name after the refusals shows that settings are still taken. The readings must still
    // say 365, so neither 1000 nor "abc" changed the wavelength.
    EXPECT_EQ(*JsonField(answer("name", "Bench A"), "ok"), "true");
    ASSERT_TRUE(WaitForPayload(subscriber, "tavrin/lab/SIM00001/state", "\"name\":\"Bench A\""));
    EXPECT_EQ(*JsonField(Last(subscriber, ReadingTopic("SIM00001"))->payload, "wavelength_nm"),
              "365");
}

// The three ways a broker cannot be used, each said once, in words, while readings go on into
// the journal.
TEST(Serve, ABrokerThatCannotBeUsedIsOneClearLine)
{
    // Both brokers live through the whole test: first they turn the service away, then the last
    // part uses the same two with the right password and the right CA.
    Broker password(Broker::Kind::Password);
    Broker tls(Broker::Kind::Tls);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        const char* said;
    };
    // A name with an empty label fails in the resolver itself: no lookup leaves the machine.
    const Case cases[] = {
        {"wrong_password",
         {"--broker", password.Url(), "--username", Broker::kUser},
         {{"TAVRIN_MQTT_PASSWORD", "wrong"}},
         "refused the user name or password"},
        {"unknown_host",
         {"--broker", "mqtt://no-such-host..invalid:1883"},
         {},
         "cannot find the host 'no-such-host..invalid'"},
        {"untrusted_certificate",
         {"--broker", tls.Url(), "--ca-file", tls.Certificates().otherCa.string()},
         {},
         "certificate verify failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        auto env = SimMeters(1);
        // insert adds to the simulator's variables and would not replace one of the same name.
        env.insert(c.env.begin(), c.env.end());
        std::vector<std::string> args = {"--station", "lab", "--interval", "0.2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ServeProcess serve(args, env, data.Path());
        const auto line = serve.WaitForLog(c.said);
        ASSERT_TRUE(line);
        EXPECT_NE(line->find("cannot use the broker"), std::string::npos) << *line;
        // The journal goes on; the next attempts (after 1 s, then 2 s) say nothing new.
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        // The broker's answer may come before the meter's first reading made its folder.
        const fs::path meter = data.Path() / "SIM00001";
        // The folder is tested first because JournalSeqs throws when it does not exist. Twenty
        // readings at 0.2 s take about 4 s, while the first two retries fall at about 1 s and 3 s,
        // so the count below is made after there was occasion to repeat the message.
        while ((!fs::exists(meter) || JournalSeqs(meter).size() < 20) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_GE(JournalSeqs(data.Path() / "SIM00001").size(), 20u);
        serve.Program().Interrupt();
        ASSERT_EQ(serve.Program().WaitForExit(kWait), 0);
        // The result does not matter here: the call reads the log on to its last lines, since
        // CountLog sees just those already read and a repeated message might still be waiting in
        // the pipe.
        serve.WaitForLog("stopped");
        EXPECT_EQ(serve.CountLog(c.said), 1);
    }

    // The same brokers, used rightly.
    for (const auto& args :
         {std::vector<std::string>{"--broker", password.Url(), "--username", Broker::kUser},
          std::vector<std::string>{"--broker", tls.Url(), "--ca-file",
                                   tls.Certificates().ca.string()}}) {
        SCOPED_TRACE(args[1]);
        TempDir data;
        // The URL tells the two cases apart, as the brokers listen on different ports and use
        // different schemes. It decides which broker the subscriber joins and whether the service
        // is given a password.
        const bool withPassword = args[1] == password.Url();
        Subscriber subscriber(withPassword ? password : tls, "tavrin/#");
        auto env = SimMeters(1);
        if (withPassword) {
            env["TAVRIN_MQTT_PASSWORD"] = Broker::kPassword;
        }
        std::vector<std::string> all = {"--station", "lab", "--interval", "0.2"};
        all.insert(all.end(), args.begin(), args.end());
        ServeProcess serve(all, env, data.Path());
        ASSERT_TRUE(WaitForSeries(subscriber, "SIM00001", 3));
        for (const std::string& line : serve.Log()) {
            EXPECT_EQ(line.find(Broker::kPassword), std::string::npos) << line;
        }
    }
}

TEST(Serve, MetricsPassPromtool)
{
    Broker broker;
    TempDir data;
    const int port = FreePort();
    Subscriber subscriber(broker, "tavrin/#");
    ServeProcess serve(Args(broker, {"--metrics-listen", "127.0.0.1:" + std::to_string(port)}),
                       SimMeters(2), data.Path());
    // Readings must exist before the page is fetched, or the samples looked for below might not be
    // there yet.
    ASSERT_TRUE(WaitForSeries(subscriber, "SIM00002", 3));
    httplib::Client client("127.0.0.1", port);
    const auto response = client.Get("/metrics");
    ASSERT_TRUE(response);
    ASSERT_EQ(response->status, 200);
    const std::string& text = response->body;
    // The parts are cut short where the rest may vary: "0.8" fits any power from 0.80 up to just
    // under 0.90, and the simulated value is about 0.85.
    for (const char* part :
         {"tavrin_optical_power_watts{station=\"lab\",serial=\"SIM00001\",name=\"SIM00001\","
          "wavelength=\"405\"} 0.8",
          "tavrin_irradiance_watts_per_square_meter{station=\"lab\",serial=\"SIM00002\"",
          "tavrin_head_temperature_celsius{", "tavrin_meter_up{station=\"lab\",serial=\"SIM00002\"",
          "tavrin_readings_total{", "tavrin_mqtt_backlog_readings{",
          "tavrin_mqtt_connected{station=\"lab\"} 1"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
    }
    // promtool reads the page from its standard input and exits with a status other than 0 if it
    // finds fault with the format.
    const ToolResult check = RunProgram("/usr/bin/promtool", {"check", "metrics"}, {}, text);
    EXPECT_EQ(check.status, 0) << check.out << check.err << text;
}

// Under systemd (Type=notify) the service says when it is ready and when it stops.
TEST(Serve, TellsTheServiceManagerWhenReadyAndStopping)
{
    TempDir data;
    const fs::path socketPath = data.Path() / "notify";
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    // The structure was zeroed above and one byte less than the array is copied, so the path keeps
    // its terminating zero.
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // The socket is bound before the service starts, since a datagram sent to a path where nobody
    // listens would be lost.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // If no message comes within 30 s, recv returns -1 and the assertion fails, rather than the
    // test hanging.
    timeval timeout{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    auto env = SimMeters(1);
    env["NOTIFY_SOCKET"] = socketPath.string();
    ServeProcess serve({"--station", "lab"}, env, data.Path() / "journal");
    char buffer[256] = {};
    ASSERT_GT(recv(fd, buffer, sizeof buffer - 1, 0), 0);
    // Just the beginning is compared, so the message may carry further lines after READY=1. The
    // stopping message below must match as a whole.
    EXPECT_EQ(std::string(buffer).rfind("READY=1", 0), 0u) << buffer;
    kill(serve.Program().Pid(), SIGTERM);
    // recv adds no terminating zero. Without clearing, the end of a longer first message would
    // remain behind "STOPPING=1" and spoil the comparison.
    std::memset(buffer, 0, sizeof buffer);
    ASSERT_GT(recv(fd, buffer, sizeof buffer - 1, 0), 0);
    EXPECT_EQ(std::string(buffer), "STOPPING=1");
    EXPECT_EQ(serve.Program().WaitForExit(kWait), 0);
    close(fd);
}

TEST(Serve, CheckShowsTheConfigurationWithoutThePassword)
{
    TempDir folder;
    const fs::path config = folder.Path() / "serve.toml";
    std::ofstream(config) << "broker = \"mqtt://127.0.0.1:1883\"\nusername = \"station\"\n"
                             "interval = 0.5\n";
    // Sets the mode outright, so the umask has no say in who can read the file at first.
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write);
    const ToolResult shown = RunTool(
        {"serve", "--config", config.string(), "--check", "--interval", "2", "--station", "bay.3"},
        {{"TAVRIN_MQTT_PASSWORD", "s3cret"}});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("interval = 2\n"), std::string::npos) << shown.out;  // flags win
    EXPECT_NE(shown.out.find("station = \"bay3\"\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("password = \"********\""), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("s3cret"), std::string::npos) << shown.out;

    std::ofstream(config, std::ios::app) << "password = \"s3cret\"\n";
    // The file now holds a password and can be read by others, and this combination must be
    // refused with status 2. The message names file and line but must not quote the password.
    fs::permissions(config, fs::perms::others_read, fs::perm_options::add);
    const ToolResult refused = RunTool({"serve", "--config", config.string(), "--check"}, {});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("serve.toml line 4: password"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("s3cret"), std::string::npos) << refused.err;

    // A password given as an argument must be turned down with the same status.
    const ToolResult onCommandLine = RunTool({"serve", "--password", "s3cret", "--check"}, {});
    EXPECT_EQ(onCommandLine.status, 2) << onCommandLine.out;
}

}  // namespace
}  // namespace tavrin::test
