// The trace of the shared library, written where TAVRIN_TRACE says (CTest names a file in the
// build tree): the service password never appears in it, and the file is the user's alone (on
// Windows: no other program can write to it while the library holds it).
#if defined(_WIN32)
#include <windows.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "SimMeterFixture.h"
#include "link/ResponseCode.h"

namespace tavrin::integration {
namespace {

class TraceFileTest : public SimMeterFixture {
protected:
    void SetUp() override
    {
        const char* setting = std::getenv("TAVRIN_TRACE");
        const std::string_view value = setting != nullptr ? setting : "";
        // These values name no file. GTEST_SKIP returns from here, so the base SetUp attaches no
        // meter and the test body does not run.
        if (value.empty() || value == "0" || value == "1") {
            GTEST_SKIP() << "TAVRIN_TRACE names no trace file";
        }
        m_file = value;
        SimMeterFixture::SetUp();
        // Taken after the base SetUp, so the lines about attaching the meter fall before the mark;
        // file_size throws if the file does not exist.
        m_start = std::filesystem::file_size(m_file);
    }

    // What the library traced since the test started.
    std::string Traced() const
    {
        std::ifstream in(m_file);
        in.seekg(static_cast<std::streamoff>(m_start));
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path m_file;
    std::uintmax_t m_start = 0;
};

TEST_F(TraceFileTest, ServicePasswordNeverAppears)
{
    const std::string password = MeterState().servicePassword;
    const std::string wrong = "WRONG-PASS1";
    // One password the meter accepts and one it refuses, since the answers differ and neither
    // password may reach the trace.
    EXPECT_EQ(SendPWD(0, password.c_str()), 1);
    EXPECT_EQ(SendPWD(0, wrong.c_str()), 0);

    const std::string traced = Traced();
    EXPECT_EQ(traced.find(password), std::string::npos) << traced;
    EXPECT_EQ(traced.find(wrong), std::string::npos) << traced;
    // The mask is the same for both passwords, and the carriage return shows as a backslash and an
    // r.
    const std::string masked = "slot 0 " + FirstSerial() + ": wrote \"Psw=*************\\r\"";
    const size_t first = traced.find(masked);
    ASSERT_NE(first, std::string::npos) << traced;
    // Starting one past the first match finds the second exchange's line, not the same one again.
    EXPECT_NE(traced.find(masked, first + 1), std::string::npos) << "both exchanges show";
    EXPECT_NE(
        traced.find("for code " + std::to_string(response::Password) + ": the meter answered Err"),
        std::string::npos)
        << traced;
}

#if defined(_WIN32)
TEST_F(TraceFileTest, NoOtherWriterWhileTheLibraryHoldsTheFile)
{
    const std::string path = m_file.string();
    // The reader has to share write access, or the library's own open handle would make this open
    // fail too.
    const HANDLE reader =
        ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << "the trace can be read while it is written";
    ::CloseHandle(reader);
    const HANDLE writer =
        ::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Read straight after CreateFileA, before another call can overwrite the thread's last error.
    const DWORD error = ::GetLastError();
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) {
        ::CloseHandle(writer);
    }
}
#else
TEST_F(TraceFileTest, FileIsReadableAndWritableByItsOwnerOnly)
{
    // Masking with perms::all leaves just the nine permission bits, so the expected value is 0600
    // and set-user-ID or sticky bits don't count.
    const auto permissions = std::filesystem::status(m_file).permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
#endif

}  // namespace
}  // namespace tavrin::integration
