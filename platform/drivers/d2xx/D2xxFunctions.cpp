/*
 * Fills a Functions table by looking up each export by name, and hands it out only when no lookup
 * came back null, so callers can use its pointers without checking them.
 */
#include "drivers/d2xx/D2xxFunctions.h"

#include <type_traits>

namespace tavrin::d2xx {

std::optional<Functions> BindFunctions(const win::LoadedModule& library)
{
    Functions functions;
    bool complete = true;
    // The slot's own type selects the function type for Find. decltype(slot) is a reference, which
    // has to be stripped first.
    const auto bind = [&](auto& slot, const char* name) {
        slot = library.Find<std::remove_reference_t<decltype(slot)>>(name);
        // Once false, this stays false, whatever the later lookups find.
        complete = complete && slot != nullptr;
    };
    // A field added to Functions needs its line here too; without one it stays null and complete
    // does not show it.
    bind(functions.ListDevices, "FT_ListDevices");
    bind(functions.OpenEx, "FT_OpenEx");
    bind(functions.Close, "FT_Close");
    bind(functions.EE_Read, "FT_EE_Read");
    bind(functions.EE_Program, "FT_EE_Program");
    bind(functions.SetBaudRate, "FT_SetBaudRate");
    bind(functions.SetDataCharacteristics, "FT_SetDataCharacteristics");
    bind(functions.SetFlowControl, "FT_SetFlowControl");
    bind(functions.Purge, "FT_Purge");
    bind(functions.SetTimeouts, "FT_SetTimeouts");
    bind(functions.GetStatus, "FT_GetStatus");
    bind(functions.Read, "FT_Read");
    bind(functions.Write, "FT_Write");
    bind(functions.SetBreakOn, "FT_SetBreakOn");
    bind(functions.SetBreakOff, "FT_SetBreakOff");
    bind(functions.CyclePort, "FT_CyclePort");
    if (!complete) {
        return std::nullopt;
    }
    return functions;
}

}  // namespace tavrin::d2xx
