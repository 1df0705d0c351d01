// The user's settings store as a test sees it: read straight from where the library keeps
// meter names (the INI file on Linux, the registry on Windows), not through the library.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

namespace tavrin::integration {

// Whether names go to a store of the test's own, never the user's: a settings folder that
// CTest names on Linux, a scratch registry key on Windows.
::testing::AssertionResult StoreIsTheTestsOwn();

// Whether the store holds `name` as the name of the adapter with this serial number; the
// failure message shows what the store holds instead.
::testing::AssertionResult StoreHoldsName(std::string_view serial, std::string_view name);

}  // namespace tavrin::integration
