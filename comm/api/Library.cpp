#include "api/Library.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "drivers/DriverFactory.h"
#include "store/UserSettings.h"
#include "trace/TraceFromEnvironment.h"

namespace tavrin::api {

namespace {
// Constructed when the library is loaded and destroyed when it is unloaded. The members are
// built in order and torn down in reverse: the application object (whose table closes every
// link) goes before the driver and the store it uses, and the trace goes last.
struct LoadedLibrary {
    std::unique_ptr<TraceSink> trace = CreateTraceSinkFromEnvironment();
    std::unique_ptr<FtDriver> driver = CreateDriverFromEnvironment(trace.get());
    std::unique_ptr<SettingsStore> settings = CreateUserSettingsStore();
    CTavrinCommApp app{*driver, *settings};
    std::once_flag timingChosen;

    LoadedLibrary()
    {
        app.InitInstance();
        app.Comm.Trace = trace.get();
    }
};

LoadedLibrary& Loaded()
{
    static LoadedLibrary library;
    return library;
}

// Build the application object at load time, as the host expects of a loaded library.
[[maybe_unused]] const bool kBuiltAtLoad = (Loaded(), true);
}  // namespace

CTavrinCommApp& App()
{
    LoadedLibrary& library = Loaded();
    // TAVRIN_TIMING is read at the first call, not at load, so that a program linked against
    // the library may still choose it when it starts (the tavrin tool does, for some commands).
    std::call_once(library.timingChosen, [&library] {
        library.app.Comm.Timing = TimingModeNamed(std::getenv("TAVRIN_TIMING"));
    });
    return library.app;
}

}  // namespace tavrin::api
