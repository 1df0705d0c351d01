// The tests of the ftdi backend run under umockdev's preload library, which the emulated USB
// bus needs from the program's start.
#include <gtest/gtest.h>

#include "UnderUmockdev.h"

int main(int argc, char** argv)
{
    tavrin::ftdi_chip::RestartUnderUmockdevIfNeeded(argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
