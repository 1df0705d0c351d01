/*
 * Passes the driver and pause on to the table, which has no settings owner until InitInstance has
 * run.
 */
#include "link/CTavrinCommApp.h"

#include <utility>

namespace tavrin {

CTavrinCommApp::CTavrinCommApp(FtDriver& driver, SettingsStore& settings, SleepFunction sleep)
    : Comm(driver, std::move(sleep)), Store(settings)
{}

void CTavrinCommApp::InitInstance()
{
    Store.Name(kCompanyKey, kApplicationName);
    Comm.SettingsOwner = this;
}

}  // namespace tavrin
