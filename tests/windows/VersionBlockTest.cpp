// The version block of TavrinComm.dll, read as the control panel reads it before loading the
// library: GetFileVersionInfoSizeW, GetFileVersionInfoW and VerQueryValueW. Checked for the
// DLL beside this program and for every further file named on the command line (the other
// build's DLL: a 64-bit program reads a 32-bit file's block as well).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace tavrin::testing {

std::vector<std::wstring>& FurtherVersionedFiles()
{
    static std::vector<std::wstring> files;
    return files;
}

namespace {

std::wstring BesideThisProgram(const wchar_t* fileName)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring program(path, length);
    return program.substr(0, program.find_last_of(L"\\/") + 1) + fileName;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());  // paths and names here are ASCII
}

std::wstring StringValue(const std::vector<char>& block, const wchar_t* name)
{
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) {
        return L"<none>";
    }
    return static_cast<const wchar_t*>(value);
}

void ExpectVersionBlock(const std::wstring& file)
{
    SCOPED_TRACE(Narrow(file));
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information (error " << ::GetLastError() << ")";
    std::vector<char> block(size);
    ASSERT_TRUE(::GetFileVersionInfoW(file.c_str(), 0, size, block.data()));

    void* root = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", &root, &length));
    ASSERT_EQ(length, 52u);
    const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(root);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);  // 1.0
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00010000u);  // .1.0
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileType, DWORD(VFT_DLL));

    EXPECT_EQ(StringValue(block, L"CompanyName"), L"Norvane");
    EXPECT_EQ(StringValue(block, L"FileDescription"), L"LED light meter communications library");
    EXPECT_EQ(StringValue(block, L"FileVersion"), L"1.0.1.0");
    EXPECT_EQ(StringValue(block, L"ProductVersion"), L"1.0.1.0");
    EXPECT_EQ(StringValue(block, L"InternalName"), L"TavrinComm.dll");
    EXPECT_EQ(StringValue(block, L"OriginalFilename"), L"TavrinComm.dll");
}

TEST(VersionBlockTest, TheLibraryFileCarriesVersion1_0_1_0)
{
    ExpectVersionBlock(BesideThisProgram(L"TavrinComm.dll"));
    for (const std::wstring& file : FurtherVersionedFiles()) {
        ExpectVersionBlock(file);
    }
}

}  // namespace
}  // namespace tavrin::testing
