// The Windows tests' main: GoogleTest's flags, then the paths of further library files whose
// version block VersionBlockTest reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::testing {
std::vector<std::wstring>& FurtherVersionedFiles();
}

int wmain(int argc, wchar_t** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        tavrin::testing::FurtherVersionedFiles().emplace_back(argv[i]);
    }
    return RUN_ALL_TESTS();
}
