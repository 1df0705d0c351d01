/*
 * Collects the host's bytes into lines and answers them from the meter's state. Receive gathers
 * characters up to a carriage return, AnswerLine checks and frames, and Execute looks up the
 * handler and runs it on m_core. A half-received line outlives the call, until its carriage
 * return, Break or PowerKey clears it.
 */
#include "MeterEmulator.h"

#include "Command.h"
#include "DataLog.h"
#include "ReplyText.h"
#include "link/Crc8.h"

namespace tavrin::sim {

namespace {

constexpr std::string_view kRefused = "Err";
// The one command a terminal user may type without check digits.
constexpr std::string_view kUnframedHex = "Hex";

// The command text of a frame whose check digits are right.
std::optional<std::string_view> CheckedText(std::string_view line)
{
    // One character of text and two check digits are the least; a shorter line would make the
    // subtractions below wrap.
    if (line.size() < 3) {
        return std::nullopt;
    }
    const auto check = FromCheckDigits(line[line.size() - 2], line[line.size() - 1]);
    const std::string_view text = line.substr(0, line.size() - 2);
    if (!check || text.find('\0') != std::string_view::npos || Crc8(text) != *check) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

MeterEmulator::MeterEmulator(MeterSetup setup)
    : m_core(std::move(setup.state), setup.source, std::move(setup.clock), setup.noiseSeed)
{
    for (std::size_t i = 0; i < setup.storedReadings; ++i) {
        LogCurrentReading(m_core);
    }
}

std::string MeterEmulator::Receive(std::string_view bytes)
{
    std::string replies;
    for (char c : bytes) {
        // Tested again for each byte, because a command in this same chunk may switch the meter
        // off: what follows "Off" and its carriage return is dropped.
        if (State().power != PowerState::On) {
            continue;
        }
        if (c == '\r') {
            // "Err" stands in for an overlong line. Its last two characters are not hex digits, so
            // the check refuses it and the host gets one "Err".
            replies += AnswerLine(m_overlong ? std::string_view(kRefused) : m_line);
            m_line.clear();
            m_overlong = false;
        } else if (c == '\n') {
            // Terminals may end lines with CR LF; the LF carries nothing.
        } else if (m_line.size() < kMaxCommandLine) {
            m_line += c;
        } else {
            m_overlong = true;
        }
    }
    return replies;
}

std::string MeterEmulator::AnswerLine(std::string_view line)
{
    if (line.empty()) {
        return {};
    }
    ++State().linesAnswered;
    if (line == kUnframedHex) {
        return FrameReply(Execute(line));
    }
    const auto text = CheckedText(line);
    return FrameReply(text ? Execute(*text) : std::string(kRefused));
}

std::string MeterEmulator::Execute(std::string_view commandText)
{
    const auto command = ParseCommand(commandText);
    const Handler handler = command ? FindHandler(*command) : nullptr;
    if (handler == nullptr) {
        return std::string(kRefused);
    }
    const char* shape = command->kind == CommandKind::Query ? "?"
                        : command->kind == CommandKind::Set ? "="
                                                            : "";
    // Counted before the handler runs, so a known command with a refused value counts too.
    ++State().commandsHeard[std::string(command->name) + shape];
    const Reply reply = handler(m_core, *command);
    return reply ? *reply : std::string(kRefused);
}

void MeterEmulator::Break()
{
    m_line.clear();
    m_overlong = false;
    // Only sleep ends here; a meter that is off stays off until PowerKey.
    if (State().power == PowerState::Asleep) {
        State().power = PowerState::On;
    }
}

void MeterEmulator::PowerKey()
{
    m_line.clear();
    m_overlong = false;
    State().power = PowerState::On;
}

}  // namespace tavrin::sim
