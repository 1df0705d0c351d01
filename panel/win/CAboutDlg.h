#pragma once

#include "win/WindowsApi.h"

namespace tavrin::panel {

// The about box, on dialog template 100; its OK button and Escape close it.
void ShowAboutBox(HINSTANCE instance, HWND owner);

}  // namespace tavrin::panel
