// One command as the meter reads it, and the tables that say how each command is answered.
//
// Command texts come in three shapes: a query ends in "?" ("Pwr?", "XR36?"), a setting holds
// "=" followed by its value ("Mod=3", "HG12=x3F800000"), an action is a bare word ("Save").
// The two calibration tables carry their entry in the name ("XR" and two digits, "HG" and
// two one-digit indices), so their commands are looked up without those digits.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrin::sim {

class MeterCore;

enum class CommandKind { Query, Set, Action };

struct Command {
    std::string_view name;  // "Pwr", "XR", "S/N"
    CommandKind kind = CommandKind::Action;
    std::string_view argument;  // the text after "=" of a setting
    int index = -1;             // the table entry of "XR" and "HG" commands, else -1
};

// Splits a checked command text; nothing for a text that has no command shape.
std::optional<Command> ParseCommand(std::string_view text);

// The reply text, or nothing when the meter refuses the command (it then answers "Err").
using Reply = std::optional<std::string>;
using Handler = Reply (*)(MeterCore& meter, const Command& command);

struct CommandEntry {
    std::string_view name;
    CommandKind kind;
    Handler handler;
};

// The handler of a command, or null for one the meter does not know.
Handler FindHandler(const Command& command);

// The tables, one per family of commands.
std::span<const CommandEntry> MeasurementCommands();
std::span<const CommandEntry> DataLogCommands();
std::span<const CommandEntry> SettingCommands();
std::span<const CommandEntry> ServiceCommands();

// The reply of a command that changes something and reports nothing back.
inline constexpr std::string_view kDone = "OK";

}  // namespace tavrin::sim
