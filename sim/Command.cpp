/*
 * Splits a command text into kind, name and argument, then finds its handler by searching the four
 * tables in turn. ParseCommand strips table digits from the name, so FindHandler can match the
 * bare "XR" or "HG". The name and argument are views into the caller's text, which must outlive
 * the Command.
 */
#include "Command.h"

#include <array>

namespace tavrin::sim {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "XR36" is entry 36 of the wavelength table; "HG12" is range 1, stage 2 of the gain table.
void SplitTableIndex(Command& command)
{
    const std::string_view name = command.name;
    if (name.size() == 4 && (name.starts_with("XR") || name.starts_with("HG")) &&
        IsDigit(name[2]) && IsDigit(name[3])) {
        // "XR36" gives 3 * 10 + 6 = 36; "HG12" gives 12, with the range in the tens and the stage
        // in the units.
        command.index = (name[2] - '0') * 10 + (name[3] - '0');
        command.name = name.substr(0, 2);
    }
}

}  // namespace

std::optional<Command> ParseCommand(std::string_view text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    Command command;
    // "=" is tested before "?", so a setting whose value ends in "?" stays a setting. Only the
    // first "=" splits; later ones belong to the argument.
    if (const auto equals = text.find('='); equals != std::string_view::npos) {
        command.kind = CommandKind::Set;
        command.name = text.substr(0, equals);
        command.argument = text.substr(equals + 1);
    } else if (text.back() == '?') {
        command.kind = CommandKind::Query;
        command.name = text.substr(0, text.size() - 1);
    } else {
        command.kind = CommandKind::Action;
        command.name = text;
    }
    // Texts such as "?" and "=5" end here.
    if (command.name.empty()) {
        return std::nullopt;
    }
    SplitTableIndex(command);
    return command;
}

Handler FindHandler(const Command& command)
{
    const std::array tables{MeasurementCommands(), DataLogCommands(), SettingCommands(),
                            ServiceCommands()};
    for (const auto& table : tables) {
        for (const CommandEntry& entry : table) {
            // The kind must match too, so one name can have separate query and setting handlers.
            if (entry.kind == command.kind && entry.name == command.name) {
                return entry.handler;
            }
        }
    }
    return nullptr;
}

}  // namespace tavrin::sim
