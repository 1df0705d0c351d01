/*
 * Plays the meters behind the fake driver's adapters. Once the library has written its frames, a
 * test calls Answer, which strips each frame to its command, gets a reply text from ReplyTo and
 * hands it to Deliver, which adds it to the adapter's receive bytes whole or damaged. The adapter
 * position ties together the driver's adapters, the readings and the held-back tails. Random
 * choices draw on the caller's generator, so its seed and the order of calls decide the replies.
 */
#include "fakes/ScriptedMeters.h"

#include <bit>
#include <cstdint>
#include <cstdio>

#include "fakes/MeterFixture.h"

namespace tavrin::testing {

namespace {
std::string HexOf(float value)
{
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", std::bit_cast<uint32_t>(value));
    return digits;
}

enum class ReplyFault { Lost, WrongCheck, Garbage, Split, Overlong, Trailing, Count };
}  // namespace

uint16_t ScriptedMeters::HeadSerialOf(size_t position) const
{
    // Steps of 16 keep serials of different generations apart for up to 16 adapters: generation 1,
    // position 2 gives 18, sent as "0012".
    return static_cast<uint16_t>(16 * m_generation + position);
}

float ScriptedMeters::TemperatureOf(size_t position) const
{
    // Generation 1, position 2 gives -12; position 10 would give -20, the same as position 0 of
    // generation 2.
    return static_cast<float>(-10 * m_generation) - static_cast<float>(position);
}

void ScriptedMeters::Forget(size_t position)
{
    m_heldBack.erase(position);
    m_driver.adapters.at(position).rx.clear();
    m_driver.adapters.at(position).written.clear();
}

void ScriptedMeters::Answer()
{
    for (size_t position = 0; position < m_driver.adapters.size(); ++position) {
        FakeAdapter& adapter = m_driver.adapters[position];
        if (!adapter.present) {
            continue;
        }
        // The old tail goes out before new replies and leaves the map first, since Deliver may
        // store a fresh tail under the same position.
        if (auto held = m_heldBack.find(position); held != m_heldBack.end()) {
            adapter.rx += held->second;
            m_heldBack.erase(held);
        }
        for (const std::string& frame : adapter.written) {
            // A frame is its text, two check digits and a carriage return.
            if (frame.size() >= 3) {
                Deliver(position,
                        ReplyTo(position, std::string_view(frame).substr(0, frame.size() - 3)));
            }
        }
        adapter.written.clear();
    }
}

std::string ScriptedMeters::ReplyTo(size_t position, std::string_view command)
{
    if (command == "SHS?") {
        char digits[5];
        std::snprintf(digits, sizeof digits, "%04X", HeadSerialOf(position));
        return std::string("SHS=x") + digits;
    }
    if (command == "Tmp?") {
        return "Tmp=x" + HexOf(TemperatureOf(position));
    }
    if (command == "Sta?") {
        return "Sta=x01";
    }
    // Frames the meter refuses with "E" are sent again by the library.
    if (command.starts_with("Con=") || command.starts_with("Fav=")) {
        return Below(4) == 0 ? "E" : std::string(command);
    }
    return RandomReplyText();
}

std::string ScriptedMeters::RandomReplyText()
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto hexDigits = [&](int count) {
        std::string digits;
        for (int i = 0; i < count; ++i) {
            digits += kHex[Below(16)];
        }
        return digits;
    };
    switch (Below(8)) {
        case 0:
            return "Val=x" + hexDigits(Below(31));
        case 1:
            return "Dat=x" + hexDigits(30);
        case 2:
            return "Dat=" + hexDigits(30);
        case 3:
            return "End Of Datalog";
        case 4:
            return "Err";
        case 5:
            return "12/31/99";
        case 6:
            return "a,b," + hexDigits(Below(10));
        default: {
            std::string text;
            for (int i = Below(40); i > 0; --i) {
                text += static_cast<char>(' ' + Below(95));
            }
            return text;
        }
    }
}

void ScriptedMeters::Deliver(size_t position, const std::string& text)
{
    std::string line = ReplyLine(text);
    std::string& rx = m_driver.adapters[position].rx;
    // The draw runs from 0 to 99, so 25 percent damages draws 0 to 24 and 100 percent damages
    // every reply.
    if (m_faultPercent == 0 || Below(100) >= m_faultPercent) {
        rx += line;
        return;
    }
    switch (static_cast<ReplyFault>(Below(static_cast<int>(ReplyFault::Count)))) {
        case ReplyFault::Lost:
            return;
        case ReplyFault::WrongCheck:
            // Third from the end is the second check digit, before the space and carriage return;
            // this swap always changes it.
            line[line.size() - 3] = line[line.size() - 3] == '0' ? '1' : '0';
            rx += line;
            return;
        case ReplyFault::Garbage:
            for (int i = 1 + Below(80); i > 0; --i) {
                rx += static_cast<char>(Below(256));
            }
            rx += line;
            return;
        case ReplyFault::Split: {
            // The cut is always below the line's length, so the tail holds at least the carriage
            // return; a cut of 0 holds back the whole line.
            const size_t cut = static_cast<size_t>(Below(static_cast<int>(line.size())));
            rx += line.substr(0, cut);
            m_heldBack[position] += line.substr(cut);
            return;
        }
        case ReplyFault::Overlong:
            rx += ReplyLine(text + std::string(64 + Below(64), 'Z'));
            return;
        case ReplyFault::Trailing:
            // The extra bytes end without a carriage return, so whatever arrives next runs
            // straight on from them.
            rx += line + "Sta=x01";
            return;
        case ReplyFault::Count:
            return;
    }
}

}  // namespace tavrin::testing
