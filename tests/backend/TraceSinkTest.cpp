// The trace sink that TAVRIN_TRACE chooses: none, stderr, or a file of the user's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "trace/TraceFromEnvironment.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Checks which sink CreateTraceSink makes for a given setting and what that sink does to a file.
// Each test gets its own new folder, removed afterwards, so files left by one cannot affect
// another. The tests prepare a file or link, send one event through a sink, and then compare the
// file's contents, its permissions or the captured stderr.
class TraceSinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tavrin-trace-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static std::string Contents(const fs::path& file)
    {
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_dir;
};

TEST_F(TraceSinkTest, OffUnlessAsked)
{
    EXPECT_EQ(CreateTraceSink(""), nullptr);
    EXPECT_EQ(CreateTraceSink("0"), nullptr);
    EXPECT_NE(CreateTraceSink("1"), nullptr);
}

TEST_F(TraceSinkTest, FileGetsOneStampedLinePerEventAppendedAndIsTheOwnersAlone)
{
    const fs::path file = m_dir / "trace.log";
    {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the sink opens it.
        std::ofstream(file) << "earlier run\n";
    }
    // Otherwise the umask would decide the mode; 022, for example, gives 0644.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    CreateTraceSink(file.string())->Line("slot 0 SIM00001: adapter taken in");

    const std::string text = Contents(file);
    ASSERT_TRUE(text.starts_with("earlier run\ntavrin ")) << text;
    EXPECT_TRUE(text.ends_with(" slot 0 SIM00001: adapter taken in\n")) << text;

    const fs::path fresh = m_dir / "fresh.log";
    CreateTraceSink(fresh.string())->Line("x");
    // This file did not exist before, so its mode comes from the sink's own creation of it.
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(TraceSinkTest, SymbolicLinkIsNotFollowed)
{
    const fs::path target = m_dir / "elsewhere";
    {
        std::ofstream(target) << "kept\n";
    }
    const fs::path link = m_dir / "trace.log";
    fs::create_symlink(target, link);

    ::testing::internal::CaptureStderr();
    CreateTraceSink(link.string())->Line("an event");
    const std::string err = ::testing::internal::GetCapturedStderr();

    // Catches both an append to the target and a truncation of it.
    EXPECT_EQ(Contents(target), "kept\n");
    EXPECT_NE(err.find("trace file " + link.string() + " cannot be opened"), std::string::npos)
        << err;
    // The event is not lost when the file is refused: it must turn up on stderr, after the stamp.
    EXPECT_NE(err.find(" an event\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace tavrin
