// The library's application object: one per loaded library, owning the one CTavrinComm.
//
// It is handed its adapter driver, its settings store and its pause from the outside: the
// shipped library builds them from the environment when it loads (comm/api/), tests hand it
// fakes.
#pragma once

#include "link/CTavrinComm.h"
#include "link/SettingsStore.h"

namespace tavrin {

inline constexpr const char* kCompanyKey = "Norvane";
inline constexpr const char* kApplicationName = "TavrinComm";

class CTavrinCommApp {
public:
    CTavrinCommApp(FtDriver& driver, SettingsStore& settings,
                   SleepFunction sleep = SleepMilliseconds);
    CTavrinCommApp(const CTavrinCommApp&) = delete;
    CTavrinCommApp& operator=(const CTavrinCommApp&) = delete;

    // Names the settings store and lets the table reach it. Always succeeds.
    void InitInstance();
    SettingsStore& Settings() { return Store; }

    CTavrinComm Comm;

private:
    SettingsStore& Store;
};

}  // namespace tavrin
