/*
 * Checks the chosen driver name against the list the library knows and puts that same list in the
 * error message.
 */
#include "session/DriverBackend.h"

#include "app/Errors.h"
#include "drivers/DriverNames.h"

namespace tavrin::cli {

std::string DriverNamesText()
{
    std::string text;
    for (const std::string_view name : kDriverNames) {
        // An empty text marks the first name, which gets no comma before it.
        text += (text.empty() ? "" : ", ") + std::string(name) +
                (name == kDriverNames.front() ? " (the default)" : "");
    }
    return text;
}

void RefuseUnknownDriver()
{
    const std::string_view name = ChosenDriverName();
    if (!IsDriverName(name)) {
        throw CommandError("TAVRIN_DRIVER=" + std::string(name) +
                           " names no driver backend; the known ones are " + DriverNamesText());
    }
}

}  // namespace tavrin::cli
