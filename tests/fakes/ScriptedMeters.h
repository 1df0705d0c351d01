// Meters behind the scripted fake driver, answering every frame the library writes to them:
// a tiny responder for the soak and the scan tests, with replies that go wrong at a chosen rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>

#include "fakes/FakeFtDriver.h"

namespace tavrin::testing {

class ScriptedMeters {
public:
    ScriptedMeters(FakeFtDriver& driver, std::mt19937& random) : m_driver(driver), m_random(random)
    {}

    // Every present adapter answers the frames written to it since the last call, after the
    // tails of replies split earlier.
    void Answer();
    // Chance, in percent, that a reply goes wrong: lost, garbled, split, overlong, with wrong
    // check digits or trailing bytes.
    void SetFaultPercent(int percent) { m_faultPercent = percent; }
    // The adapter was pulled: what it had in flight is gone.
    void Forget(size_t position);
    // From now on every meter reports new readings, so a test can tell fresh replies from
    // values decoded earlier.
    void NewReadings() { ++m_generation; }

    // What the meter at an adapter position reports for "SHS?" and "Tmp?" now.
    uint16_t HeadSerialOf(size_t position) const;
    float TemperatureOf(size_t position) const;

private:
    std::string ReplyTo(size_t position, std::string_view command);
    std::string RandomReplyText();
    // The reply line as it reaches the adapter, possibly damaged; part of it may be held
    // back for the next call.
    void Deliver(size_t position, const std::string& text);
    int Below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }

    FakeFtDriver& m_driver;
    std::mt19937& m_random;
    int m_faultPercent = 0;
    int m_generation = 1;
    std::map<size_t, std::string> m_heldBack;  // tail of a split reply, per adapter position
};

}  // namespace tavrin::testing
