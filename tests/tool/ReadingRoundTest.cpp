// The rule that turns rounds of queued queries into readings: only a round the meter answered,
// asked while nothing older was outstanding, and taken before the library could give a query
// up, is a reading.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "session/ReadingRound.h"

namespace tavrin::cli {
namespace {

// What the library hands out at one Take(): the values, whether the three queries were queued,
// and whether a wavelength reply came in since the previous call.
struct Answer {
    bool queued = true;
    bool answered = true;
    uint64_t cyclesSincePrevious = 10;
};

Answer g_answer;
float g_power = 0.0f;  // changes at every call, so each round's values are told apart

int32_t Power(uint32_t, float* power)
{
    *power = g_power;
    return g_answer.queued ? 1 : 0;
}
int32_t Irradiance(uint32_t, float* irradiance)
{
    *irradiance = g_power * 2;
    return g_answer.queued ? 1 : 0;
}
int32_t Temperature(uint32_t, float* temperature)
{
    *temperature = 25.0f;
    return g_answer.queued ? 1 : 0;
}
int32_t Wavelength(uint32_t, uint16_t* wavelength)
{
    *wavelength = 365;
    return g_answer.answered ? 1 : 0;
}

constexpr Answer kAnswered{};
constexpr Answer kSilent{true, false, 10};
constexpr Answer kNotQueued{false, false, 10};
constexpr Answer kLate{true, true, kMostCyclesBetweenRounds + 1};
constexpr Answer kJustInTime{true, true, kMostCyclesBetweenRounds};

struct Case {
    const char* name;
    std::vector<Answer> calls;
    std::string readings;  // per call: 'R' a reading, '-' none
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class ReadingRoundTest : public testing::TestWithParam<Case> {};

TEST_P(ReadingRoundTest, HandsOutOnlyAnsweredRounds)
{
    const Case& c = GetParam();
    ReadingRound round(3, RoundExports{Power, Irradiance, Temperature, Wavelength});
    uint64_t cycle = 1000;
    std::string readings;
    for (size_t k = 0; k < c.calls.size(); ++k) {
        g_answer = c.calls[k];
        g_power = static_cast<float>(k + 1);
        cycle += g_answer.cyclesSincePrevious;
        const auto values = round.Take(cycle);
        readings += values ? 'R' : '-';
        if (values) {
            EXPECT_EQ(values->power, g_power);
            EXPECT_EQ(values->irradiance, 2 * g_power);
            EXPECT_EQ(values->wavelength, 365);
        }
    }
    EXPECT_EQ(readings, c.readings);
}

const Case kCases[] = {
    // The first call only asks: what the record holds before it is no answer to anything.
    {"first_call_only_asks", {kAnswered, kAnswered, kAnswered}, "-RR"},
    {"unanswered_round_gives_none_and_drops_two",
     {kAnswered, kAnswered, kSilent, kAnswered, kAnswered, kAnswered},
     "-R---R"},
    {"silence_then_recovery",
     {kAnswered, kSilent, kSilent, kSilent, kAnswered, kAnswered, kAnswered},
     "------R"},
    // Pulled: the exports refuse (not active); the new record's first answers are trusted
    // only once its own rounds come back.
    {"pulled_and_plugged",
     {kAnswered, kAnswered, kNotQueued, kNotQueued, kAnswered, kAnswered, kAnswered, kAnswered},
     "-R-----R"},
    // Taken later than the library's give-up: a query may have been given up.
    {"late_round_is_no_reading",
     {kAnswered, kAnswered, kLate, kAnswered, kAnswered, kAnswered},
     "-R---R"},
    {"just_in_time_is_a_reading", {kAnswered, kJustInTime, kJustInTime}, "-RR"},
};

INSTANTIATE_TEST_SUITE_P(Rounds, ReadingRoundTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The host saw the slot empty and the meter come back: the new record has nothing queued.
TEST(ReadingRoundRestart, TrustsTheNewRecordsFirstAnsweredRound)
{
    ReadingRound round(0, RoundExports{Power, Irradiance, Temperature, Wavelength});
    g_answer = kAnswered;
    round.Take(10);
    g_answer = kSilent;
    EXPECT_FALSE(round.Take(20));
    round.Restart();
    g_answer = kAnswered;
    EXPECT_FALSE(round.Take(30));  // asks on the new record
    EXPECT_TRUE(round.Take(40));   // its answer, with nothing dropped
}

// Any set of queued queries follows the same rule; the wavelength export vouches for them.
TEST(AnsweredRound, VouchesForTheQueriesAskedBeforeTheWavelength)
{
    AnsweredRound round(0, Wavelength);
    int asked = 0;
    const auto ask = [&] {
        ++asked;
        return g_answer.queued;
    };
    uint16_t wavelength = 0;
    g_answer = kAnswered;
    EXPECT_FALSE(round.Take(10, ask, &wavelength));
    EXPECT_TRUE(round.Take(20, ask, &wavelength));
    EXPECT_EQ(wavelength, 365);
    g_answer = kNotQueued;
    EXPECT_FALSE(round.Take(30, ask));
    EXPECT_EQ(asked, 3);
    // The host proved nothing is awaited (a synchronous export went through): trusted at once.
    round.Restart();
    g_answer = kAnswered;
    EXPECT_FALSE(round.Take(40, ask));
    EXPECT_TRUE(round.Take(50, ask));
}

// A sampling host asks the sample's round a little ahead of it and keeps rounds going in
// between, so that no round it takes is older than the library's give-up.
struct Schedule {
    const char* name;
    uint64_t cyclesSinceRound;
    double secondsSinceRound;
    double secondsToSample;
    bool takeNow;
};

void PrintTo(const Schedule& s, std::ostream* out)
{
    *out << s.name;
}

class RoundDueBeforeSampleTest : public testing::TestWithParam<Schedule> {};

TEST_P(RoundDueBeforeSampleTest, SaysWhenToAsk)
{
    const Schedule& s = GetParam();
    EXPECT_EQ(RoundDueBeforeSample(s.cyclesSinceRound, s.secondsSinceRound, s.secondsToSample),
              s.takeNow);
}

const Schedule kSchedules[] = {
    {"far_from_the_sample_waits", 10, 0.1, 2.0, false},
    {"sample_near_and_round_old_asks", 20, 0.3, 0.2, true},
    {"sample_near_and_round_recent_waits", 5, 0.05, 0.1, false},
    {"short_interval_uses_the_previous_samples_round", 10, 0.0, 0.1, false},
    {"kept_round_due", kMostCyclesBetweenKeptRounds, 0.5, 5.0, true},
    {"kept_round_not_yet_due", kMostCyclesBetweenKeptRounds - 1, 0.49, 5.0, false},
};

INSTANTIATE_TEST_SUITE_P(Schedules, RoundDueBeforeSampleTest, testing::ValuesIn(kSchedules),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin::cli
