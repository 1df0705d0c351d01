// The settings store on real files, in a temporary configuration home.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "fakes/FakeFtDriver.h"
#include "link/CTavrinCommApp.h"
#include "link/MeterNames.h"
#include "store/IniSettingsStore.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    // A null value unsets the variable. The name is kept as a pointer, not copied, so it must
    // outlive the object; the tests pass string literals.
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before the change below, because setenv and unsetenv may
        // invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        if (value == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value, 1);
        }
    }
    ~ScopedEnvironment()
    {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    // Empty when the variable was not set at all, which the destructor keeps apart from a variable
    // set to an empty string.
    std::optional<std::string> m_old;
};

// Reads in binary mode so that line ends are compared as they are on disk. A file that cannot be
// opened gives an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the missing parent directories and replaces earlier content. The stream is a temporary,
// so the file is flushed and closed before the function returns.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a directory of its own and points XDG_CONFIG_HOME into it, so that the stores
// work on files there and not on the user's settings.
class IniSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, which
        // afterwards holds the real directory name.
        std::string pattern = (fs::temp_directory_path() / "tavrin-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        configHome =
            std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", (root / "config").c_str());
    }
    void TearDown() override
    {
        configHome.reset();
        std::error_code ignored;
        // Gives back the permissions that a test may have taken away. Errors are ignored because
        // some tests leave no file here.
        fs::permissions(IniFile(), fs::perms::owner_all, ignored);
        fs::remove_all(root, ignored);
    }

    fs::path IniFile() const { return root / "config" / "Norvane" / "TavrinComm.ini"; }

    // Returns a new store on each call. Reading through it shows what reached the file, not what
    // the writing store object may still remember.
    IniSettingsStore NamedStore()
    {
        IniSettingsStore store;
        store.Name("Norvane", "TavrinComm");
        return store;
    }

    fs::path root;
    std::unique_ptr<ScopedEnvironment> configHome;
};

TEST_F(IniSettingsStoreTest, WriteCreatesThePrivateFileAndLeavesNoTemporaryFiles)
{
    IniSettingsStore store = NamedStore();
    EXPECT_EQ(store.FilePath(), IniFile().string());
    EXPECT_EQ(store.ReadString("TV000001", "DeviceName"), std::nullopt);

    ASSERT_TRUE(store.WriteString("TV000001", "DeviceName", "Bench A"));
    ASSERT_TRUE(store.WriteString("TV000002", "DeviceName", "Bench B"));

    EXPECT_EQ(ReadFile(IniFile()),
              "[TV000001]\nDeviceName=Bench A\n[TV000002]\nDeviceName=Bench B\n");
    EXPECT_EQ(NamedStore().ReadString("TV000001", "DeviceName"), "Bench A");
    // The mask leaves only the permission bits, which must be 0700: full access for the owner and
    // none for group or others. The configuration home, also created by the write, is held to the
    // same.
    EXPECT_EQ(fs::status(IniFile().parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);
    EXPECT_EQ(fs::status(root / "config").permissions() & fs::perms::all, fs::perms::owner_all);
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(IniFile().parent_path())) {
        entries.insert(entry.path().filename().string());
    }
    // The lock file may stay beside the settings file after a write; any other name here would be
    // a leftover.
    EXPECT_EQ(entries, (std::set<std::string>{"TavrinComm.ini", "TavrinComm.ini.lock"}));
}

TEST_F(IniSettingsStoreTest, AwkwardSerialNumbersAndNamesReadBackExactly)
{
    std::string allBytes;
    for (int b = 1; b < 256; ++b) {
        allBytes += static_cast<char>(b);
    }
    // Each of the ten texts serves both as serial number and as name, which makes 100 pairs
    // written to the same file.
    const std::string awkward[] = {
        allBytes, "=", "a=b", ";x", "#x", "  leading", "trailing ", "[x]", "\\", "\r\n",
    };
    IniSettingsStore store = NamedStore();
    for (const std::string& serial : awkward) {
        for (const std::string& name : awkward) {
            SCOPED_TRACE(::testing::PrintToString(serial) + " named " +
                         ::testing::PrintToString(name));
            ASSERT_TRUE(store.WriteString(serial, "DeviceName", name));
            EXPECT_EQ(NamedStore().ReadString(serial, "DeviceName"), name);
        }
    }
    // Every serial number still holds the last name written to it, none disturbed another.
    for (const std::string& serial : awkward) {
        SCOPED_TRACE(::testing::PrintToString(serial));
        // The inner loop ended with the last text for every serial number, so each section must
        // hold "\r\n", whatever was written to the other sections afterwards.
        EXPECT_EQ(store.ReadString(serial, "DeviceName"), awkward[std::size(awkward) - 1]);
    }
}

TEST_F(IniSettingsStoreTest, SerialNumberCannotCreateAnotherSection)
{
    // Written unescaped, this would close its own header early and start a section called other
    // with an entry in it.
    const std::string serial = "]\n[other]\nDeviceName=x";
    IniSettingsStore store = NamedStore();
    ASSERT_TRUE(store.WriteString(serial, "DeviceName", "mine"));

    EXPECT_EQ(store.ReadString(serial, "DeviceName"), "mine");
    EXPECT_EQ(store.ReadString("other", "DeviceName"), std::nullopt);
    EXPECT_EQ(ReadFile(IniFile()).find("[other]"), std::string::npos);
}

TEST_F(IniSettingsStoreTest, ForeignLinesSurviveAWrite)
{
    const std::string foreign =
        "# kept by hand\n[TV000001]\nColour=blue\nnot an entry\n[Elsewhere]\nkey = value\n";
    WriteFile(IniFile(), foreign);
    IniSettingsStore store = NamedStore();

    ASSERT_TRUE(store.WriteString("TV000001", "DeviceName", "Bench A"));
    ASSERT_TRUE(store.WriteString("TV000009", "DeviceName", "Bench Z"));

    // The new entry goes directly below the header of a section that exists, ahead of its other
    // lines; a section not yet in the file is added at the end.
    EXPECT_EQ(ReadFile(IniFile()),
              "# kept by hand\n[TV000001]\nDeviceName=Bench A\nColour=blue\nnot an entry\n"
              "[Elsewhere]\nkey = value\n[TV000009]\nDeviceName=Bench Z\n");
}

TEST_F(IniSettingsStoreTest, TwoProcessesWritingAtOnceLoseNoName)
{
    constexpr int kNamesEach = 50;
    // The pipe is a starting gate to which nothing is ever written. A read returns 0 only when
    // every copy of the write end is closed, so each child closes its own copy first and the
    // parent closes its copy after both forks.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[2];
    for (int child = 0; child < 2; ++child) {
        children[child] = ::fork();
        ASSERT_GE(children[child], 0);
        // The child must leave through _exit. Returning from the test would run the fixture's
        // TearDown in the child and remove the directory that the parent and the other child still
        // use.
        if (children[child] == 0) {
            ::close(start[1]);
            char go;
            const bool started = ::read(start[0], &go, 1) == 0;  // both wait for the close
            IniSettingsStore store = NamedStore();
            bool ok = started;
            for (int i = 0; i < kNamesEach; ++i) {
                const std::string serial = "P" + std::to_string(child) + "-" + std::to_string(i);
                // The write stands before "&& ok" so that it runs even after an earlier one has
                // failed; the other way round, the first failure would skip the rest.
                ok = store.WriteString(serial, "DeviceName", "name of " + serial) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
    }
    ::close(start[0]);
    ::close(start[1]);  // lets both children go at once
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    IniSettingsStore store = NamedStore();
    for (int child = 0; child < 2; ++child) {
        for (int i = 0; i < kNamesEach; ++i) {
            const std::string serial = "P" + std::to_string(child) + "-" + std::to_string(i);
            EXPECT_EQ(store.ReadString(serial, "DeviceName"), "name of " + serial) << serial;
        }
    }
}

TEST_F(IniSettingsStoreTest, FileThatCannotBeReadIsNeitherReadNorReplaced)
{
    struct Case {
        const char* what;
        // Puts something unreadable at the given path. The loop below has already removed what the
        // previous case left there.
        void (*spoil)(const fs::path& file);
        bool needsPermissions;
    };
    const Case cases[] = {
        {"no read permission",
         [](const fs::path& file) {
             WriteFile(file, "[TV000001]\nDeviceName=Bench A\n");
             fs::permissions(file, fs::perms::none);
         },
         true},
        {"a directory in its place",
         [](const fs::path& file) { fs::create_directories(file / "inside"); }, false},
        {"a pipe in its place",
         [](const fs::path& file) {
             fs::create_directories(file.parent_path());
             // An ordinary blocking open of a pipe waits until the other end is opened, so this
             // case also needs the store to come back at all.
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsPermissions && ::geteuid() == 0) {
            continue;  // permissions do not stop root
        }
        std::error_code ignored;
        // Clears the previous case away, permissions first. In the first round there is nothing to
        // remove, hence the ignored errors.
        fs::permissions(IniFile(), fs::perms::owner_all, ignored);
        fs::remove_all(IniFile(), ignored);
        c.spoil(IniFile());
        IniSettingsStore store = NamedStore();
        EXPECT_EQ(store.ReadString("TV000001", "DeviceName"), std::nullopt);
        // The write is for another serial number. Were it to go ahead without the old content, a
        // new file would take the place of the name stored for TV000001.
        EXPECT_FALSE(store.WriteString("TV000002", "DeviceName", "Bench B"));
    }
}

TEST_F(IniSettingsStoreTest, UnwritablePlaceFailsTheWrite)
{
    WriteFile(root / "plain-file", "");
    // No directory can be created below a plain file, not even by root, so this case needs no
    // check of the user. The object covers the fixture's value until the end of the test.
    const ScopedEnvironment underAFile("XDG_CONFIG_HOME", (root / "plain-file").c_str());
    IniSettingsStore store = NamedStore();
    EXPECT_FALSE(store.WriteString("TV000001", "DeviceName", "Bench A"));
    EXPECT_EQ(store.ReadString("TV000001", "DeviceName"), std::nullopt);
}

TEST_F(IniSettingsStoreTest, WithoutAUsableConfigHomeTheStoreLivesUnderHomeConfig)
{
    const ScopedEnvironment home("HOME", (root / "home").c_str());
    // An unset, an empty and a relative value must all lead to the same fallback below HOME. The
    // cast is needed because a bare nullptr among string literals leaves the list without a common
    // element type.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        SCOPED_TRACE(value == nullptr ? "unset" : value);
        const ScopedEnvironment configHome("XDG_CONFIG_HOME", value);
        IniSettingsStore store = NamedStore();
        EXPECT_EQ(store.FilePath(), (root / "home/.config/Norvane/TavrinComm.ini").string());
        ASSERT_TRUE(store.WriteString("TV000001", "DeviceName", "Bench A"));
        EXPECT_EQ(store.ReadString("TV000001", "DeviceName"), "Bench A");
    }
}

TEST_F(IniSettingsStoreTest, NamesThatAreNotPlainFileNamesLeaveTheStoreUnnamed)
{
    // Used as a directory name, ".." would climb out of the configuration home and "a/b" would add
    // a level. A store refused such a name has an empty path, fails its writes and finds nothing.
    for (const char* company : {"", ".", "..", "a/b"}) {
        SCOPED_TRACE(company);
        IniSettingsStore store;
        store.Name(company, "TavrinComm");
        EXPECT_EQ(store.FilePath(), "");
        EXPECT_FALSE(store.WriteString("TV000001", "DeviceName", "Bench A"));
        EXPECT_EQ(store.ReadString("TV000001", "DeviceName"), std::nullopt);
    }
}

// The library object over the scripted driver and the real file.
class NamesInFileTest : public IniSettingsStoreTest {
protected:
    testing::FakeFtDriver driver;
    // Belongs to the fixture, so it outlives each library object. The tests never call Name on it
    // themselves; that is left to the library's start.
    IniSettingsStore store;

    // Both tests plug their adapter before calling this, because the devices are looked up here,
    // once the instance is initialised.
    std::unique_ptr<CTavrinCommApp> StartLibrary()
    {
        auto app = std::make_unique<CTavrinCommApp>(driver, store, [](uint32_t) {});
        app->InitInstance();
        app->Comm.RefreshDevices();
        return app;
    }
    // Any result other than 1 gives "<0>", so a failed call cannot pass for one of the expected
    // names.
    std::string NameOf(CTavrinComm& comm, uint16_t index)
    {
        char buffer[64] = {};
        return names::GetDeviceName(comm, index, buffer, sizeof buffer) == 1 ? buffer : "<0>";
    }
};

TEST_F(NamesInFileTest, NameSurvivesARestartOfTheLibrary)
{
    driver.Plug(testing::FakeAdapter{"TV[1]=;"});
    auto app = StartLibrary();
    // The name is six bytes long, so the length of 7 takes in the closing zero byte.
    ASSERT_EQ(names::SetDeviceName(app->Comm, 0, "\xE9t\xE9 #1", 7), 1);
    // Destroys the first library object before the next one is built. The assignment below alone
    // would start the second while the first still existed.
    app.reset();

    app = StartLibrary();
    EXPECT_EQ(NameOf(app->Comm, 0), "\xE9t\xE9 #1");
}

TEST_F(NamesInFileTest, UnreadableFileGivesSerialNumbersWhileSettingStillSucceeds)
{
    fs::create_directories(IniFile() / "inside");  // a directory where the file belongs
    driver.Plug(testing::FakeAdapter{"TV000001"});
    auto app = StartLibrary();

    EXPECT_EQ(NameOf(app->Comm, 0), "TV000001");
    // Setting reports success although the name cannot be stored, so the next read still falls
    // back to the serial number.
    EXPECT_EQ(names::SetDeviceName(app->Comm, 0, "Bench A", 7), 1);
    EXPECT_EQ(NameOf(app->Comm, 0), "TV000001");
}

}  // namespace
}  // namespace tavrin
