/*
 * Turns events on a meter's link into text and hands each finished line to the sink. An event's
 * line joins a prefix, naming the slot and serial number, to its own wording. Frames and reply
 * lines pass through one function that escapes and masks them, so the password rule is kept in a
 * single place. Nothing is stored between calls.
 */
#include "link/Trace.h"

#include <cstdio>

#include "link/SecretCommands.h"
#include "link/Text.h"

namespace tavrin::trace {

namespace {

struct BitName {
    uint16_t bit;
    const char* name;
};

// The order here is the order of the names in a trace line. A bit without an entry still shows in
// the hexadecimal value but gets no name.
constexpr BitName kLinkStatusBits[] = {
    {link_status::kOpenFailed, "open failed"},
    {link_status::kBaudRateFailed, "baud rate failed"},
    {link_status::kDataCharacteristicsFailed, "data characteristics failed"},
    {link_status::kFlowControlFailed, "flow control failed"},
    {link_status::kPurgeFailed, "purge failed"},
    {link_status::kEepromFailed, "EEPROM access failed"},
    {link_status::kAdapterRejected, "adapter rejected"},
    {link_status::kReadFailed, "read failed"},
    {link_status::kWriteFailed, "write failed"},
    {link_status::kNumberFormatRefused, "number form refused"},
    {link_status::kTimeoutsFailed, "time-outs failed"},
};

std::string Hex4(uint16_t value)
{
    // A 16-bit value never needs more than four digits, so the text and its NUL take 7 of the 8
    // bytes.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

std::string BitNames(uint16_t bits)
{
    std::string names;
    for (const BitName& entry : kLinkStatusBits) {
        if ((bits & entry.bit) != 0) {
            names += names.empty() ? "" : ", ";
            names += entry.name;
        }
    }
    return names;
}

std::string Quoted(std::string_view bytes)
{
    return '"' + Shown(bytes) + '"';
}

// "slot 3 SIM00002: "
std::string MeterPrefix(uint16_t slot, const CFTDIDevice& record)
{
    return "slot " + std::to_string(slot) + " " + Shown(FieldText(record.SerialNumber)) + ": ";
}

void AppendEscaped(std::string& shown, char c)
{
    // Plain char may be signed; without the cast a byte such as 0xE9 could be formatted as a
    // negative int, with more than two digits.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
        shown += '\\';
        shown += c;
    } else if (c == '\r') {
        shown += "\\r";
    } else if (c == '\n') {
        shown += "\\n";
    } else if (byte >= 0x20 && byte <= 0x7E) {
        shown += c;
    } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
    }
}

}  // namespace

std::string Shown(std::string_view bytes)
{
    std::string shown;
    shown.reserve(bytes.size() + 8);
    const bool secret = bytes.starts_with(kPasswordCommand);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // With "Psw=abc\r" the indexes 4 to 6 become "*" and the CR at 7, being last, stays. A CR
        // earlier in the secret is masked like any other byte.
        const bool masked =
            secret && i >= kPasswordCommand.size() && !(i + 1 == bytes.size() && bytes[i] == '\r');
        AppendEscaped(shown, masked ? '*' : bytes[i]);
    }
    return shown;
}

void FrameWritten(TraceSink& sink, uint16_t slot, const CFTDIDevice& record, std::string_view frame)
{
    sink.Line(MeterPrefix(slot, record) + "wrote " + Quoted(frame));
}

void LineReceived(TraceSink& sink, uint16_t slot, const CFTDIDevice& record, std::string_view line,
                  uint16_t code)
{
    sink.Line(MeterPrefix(slot, record) + "received " + Quoted(line) +
              (code == 0 ? std::string(" with no command awaiting it")
                         : " for code " + std::to_string(code)));
}

void LineRefused(TraceSink& sink, uint16_t slot, const CFTDIDevice& record, std::string_view line,
                 uint16_t code, std::string_view why)
{
    // Only the line is escaped and masked; the reason is appended as it stands.
    sink.Line(MeterPrefix(slot, record) + "refused " + Quoted(line) + " for code " +
              std::to_string(code) + ": " + std::string(why));
}

void ReplyMissing(TraceSink& sink, uint16_t slot, const CFTDIDevice& record, uint16_t code,
                  std::string_view what)
{
    sink.Line(MeterPrefix(slot, record) + "no reply for code " + std::to_string(code) + ": " +
              std::string(what));
}

void LinkStatusChanged(TraceSink& sink, uint16_t slot, const CFTDIDevice& record, uint16_t before,
                       uint16_t after)
{
    // Each mask keeps the bits that changed in one direction: from 0x0003 to 0x0006, 0x0004 is set
    // and 0x0001 cleared, which gives two lines that both end in 0x0006. Equal values give no
    // line.
    const auto set = static_cast<uint16_t>(after & ~before);
    const auto cleared = static_cast<uint16_t>(before & ~after);
    if (set != 0) {
        sink.Line(MeterPrefix(slot, record) + "link status set " + Hex4(set) + " (" +
                  BitNames(set) + "), now " + Hex4(after));
    }
    if (cleared != 0) {
        sink.Line(MeterPrefix(slot, record) + "link status cleared " + Hex4(cleared) + " (" +
                  BitNames(cleared) + "), now " + Hex4(after));
    }
}

void AdapterTakenIn(TraceSink& sink, uint16_t slot, const CFTDIDevice& record)
{
    sink.Line(MeterPrefix(slot, record) + "adapter taken in");
}

void AdapterPruned(TraceSink& sink, uint16_t slot, const CFTDIDevice& record)
{
    sink.Line(MeterPrefix(slot, record) + "adapter pruned");
}

}  // namespace tavrin::trace
