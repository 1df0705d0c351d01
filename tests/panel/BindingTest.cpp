// Binding the library from prepared library files: the version record read before loading,
// the load, the version test after it, the lookup of the 71 names, and the first scan.
#include <dlfcn.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/FakeMeters.h"
#include "logic/CControlPanelLogic.h"
#include "logic/LibraryServices.h"

namespace tavrin::panel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Message {
    std::string text;
    std::string caption;
    bool operator==(const Message&) const = default;
};

// Stands in for the dialog: it keeps the messages in order and the text of the five boxes. A box
// number outside 0 to 4 throws from at(), which fails the test.
class RecordingView : public PanelView {
public:
    std::vector<Message> messages;
    std::vector<std::string> boxes = std::vector<std::string>(5);

    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        messages.push_back({text, caption});
    }
    void SetBoxText(int box, const std::string& text) override
    {
        boxes.at(static_cast<std::size_t>(box)) = text;
    }
    std::u16string BoxText(int) const override { return {}; }
};

std::filesystem::path PreparedDirectory(const std::string& name)
{
    return std::filesystem::path(TAVRIN_PREPARED_LIBRARIES) / name;
}

std::string PreparedFile(const std::string& name)
{
    return (PreparedDirectory(name) / "TavrinComm.dll").string();
}

bool KeysUp(Key)
{
    return false;
}

// The prepared library's own test controls, through a handle of our own on the same file.
struct PreparedControls {
    // dlopen on a file that is already loaded returns the same library, so reset and callLog work
    // on the state that the logic under test also uses. The handle is not closed, so the library
    // stays loaded for the rest of the process.
    explicit PreparedControls(const std::string& name)
        : handle(dlopen(PreparedFile(name).c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        // A failed open leaves both pointers null, which the tests assert on before calling
        // through them.
        EXPECT_NE(handle, nullptr) << dlerror();
        if (handle != nullptr) {
            reset = reinterpret_cast<void (*)(std::int32_t, std::uint32_t)>(
                dlsym(handle, "FakeComm_Reset"));
            callLog = reinterpret_cast<const char* (*)()>(dlsym(handle, "FakeComm_CallLog"));
        }
    }
    void* handle;
    void (*reset)(std::int32_t, std::uint32_t) = nullptr;
    const char* (*callLog)() = nullptr;
};

bool LoadedInThisProcess(const std::string& name)
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process and never loads it,
    // so asking doesn't change the answer.
    void* handle = dlopen(PreparedFile(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);  // drops only the reference RTLD_NOLOAD took
    }
    return handle != nullptr;
}

constexpr char kNoVersionInfo[] = "Unable to obtain DLL version information!";
constexpr char kIncompatible[] = "Incompatible DLL Version!";
constexpr char kMissingFunctions[] = "Unable to load all DLL functions!";
// The caption tells apart failures that share a text: kNoVersionInfo comes with kCaptionTavrin for
// absent and no_record, but with kCaptionTavrinComm for short_record.
constexpr char kCaptionTavrin[] = "Tavrin.DLL Module load failure";
constexpr char kCaptionTavrinComm[] = "TavrinComm.DLL Module load failure";
constexpr char kCaptionVelora[] = "Velora.DLL Module load failure";

struct RefusedCase {
    const char* directory;
    Message message;
    bool loaded;  // the library is loaded by the time it is refused
};

// The prepared library's directory, also where the test's name shows its parameter.
void PrintTo(const RefusedCase& row, std::ostream* out)
{
    *out << row.directory;
}

class RefusedLibrary : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLibrary, ShowsItsOneMessageAndCallsNothing)
{
    const RefusedCase& row = GetParam();
    SystemLibraryServices services(LibrarySearch({PreparedDirectory(row.directory)}));
    RecordingView view;
    CControlPanelLogic logic(services, view, KeysUp);

    EXPECT_FALSE(logic.OnInitDialog());
    EXPECT_THAT(view.messages, ElementsAre(row.message));
    EXPECT_FALSE(logic.Bound());
    // Has to come before PreparedControls, whose dlopen would itself load the library and hide
    // whether the logic had done so.
    EXPECT_EQ(LoadedInThisProcess(row.directory), row.loaded);
    if (row.loaded) {
        PreparedControls controls(row.directory);
        ASSERT_NE(controls.callLog, nullptr);
        // An empty log shows that the start gave the library up before calling into it.
        EXPECT_STREQ(controls.callLog(), "");
    }
}

// Rows with false stop before or at the load; the two versions and the missing function are found
// out once the library is loaded. The directory doubles as the test name, so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Failures, RefusedLibrary,
    ::testing::Values(RefusedCase{"absent", {kNoVersionInfo, kCaptionTavrin}, false},
                      RefusedCase{"no_record", {kNoVersionInfo, kCaptionTavrin}, false},
                      RefusedCase{"short_record", {kNoVersionInfo, kCaptionTavrinComm}, false},
                      RefusedCase{"not_loadable",
                                  {"DLL Module not Loaded! Error Code: 193", kCaptionVelora},
                                  false},
                      RefusedCase{"version_1_0_0_5", {kIncompatible, kCaptionTavrin}, true},
                      RefusedCase{"version_0_9_1_0", {kIncompatible, kCaptionTavrin}, true},
                      RefusedCase{"no_offset_slope", {kMissingFunctions, kCaptionTavrin}, true}),
    [](const auto& info) { return std::string(info.param.directory); });

// The message box names no folder; stderr does, for whoever started the panel from a terminal.
TEST(Binding, LibraryOnNoFolderOfTheSearchIsReportedWithTheFolders)
{
    // Two folders without the library, so that the report shows both, in search order and joined
    // by a comma.
    SystemLibraryServices services(
        LibrarySearch({PreparedDirectory("absent"), PreparedDirectory("nowhere")}));
    RecordingView view;
    CControlPanelLogic logic(services, view, KeysUp);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(logic.OnInitDialog());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "QX7300ControlPanel: TavrinComm.dll not found; looked in " +
                        PreparedDirectory("absent").string() + ", " +
                        PreparedDirectory("nowhere").string() +
                        " (never in the current directory)\n");
    EXPECT_THAT(view.messages, ElementsAre(Message{kNoVersionInfo, kCaptionTavrin}));
}

// After a failed start the dialog's close goes through whatever keys are down, without even
// asking for them; once the library is bound, Escape or Enter down refuses a close.
TEST(CancelRule, KeysAreAskedOnlyWhenTheStartSucceeded)
{
    struct Case {
        const char* directory;
        bool closeAllowed;
        int keyQueries;
    };
    // The three starts fail before the load, fail after it, and succeed.
    for (const Case& c : {Case{"absent", true, 0}, Case{"no_offset_slope", true, 0},
                          Case{"no_check_hex", false, 1}}) {
        SCOPED_TRACE(c.directory);
        SystemLibraryServices services(LibrarySearch({PreparedDirectory(c.directory)}));
        RecordingView view;
        int keyQueries = 0;
        // Reports any key as down and counts the questions; the single query for no_check_hex
        // means that the first key found down settles the refusal.
        CControlPanelLogic logic(services, view, [&keyQueries](Key) {
            ++keyQueries;
            return true;
        });
        ::testing::internal::CaptureStderr();
        // The result differs from row to row and isn't checked; what a failed start writes to
        // stderr is captured and dropped.
        logic.OnInitDialog();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(logic.CancelAllowed(), c.closeAllowed);
        EXPECT_EQ(keyQueries, c.keyQueries);
    }
}

TEST(Binding, LibraryLackingOnlyAnUnboundExportIsAccepted)
{
    // The missing export isn't one of the names the panel binds, unlike the one missing from
    // no_offset_slope, so the lookup succeeds.
    SystemLibraryServices services(LibrarySearch({PreparedDirectory("no_check_hex")}));
    RecordingView view;
    CControlPanelLogic logic(services, view, KeysUp);

    EXPECT_TRUE(logic.OnInitDialog());
    EXPECT_THAT(view.messages, IsEmpty());
    EXPECT_TRUE(logic.Bound());
}

TEST(Binding, EveryActiveMeterOfTheFirstScanIsAskedAndTheLastStaysSelected)
{
    PreparedControls controls("current");
    ASSERT_NE(controls.reset, nullptr);
    // Two connected meters, with bits 0 and 1 marking slots 0 and 1 active. The library may still
    // be loaded from an earlier test, so its state and call log have to start afresh.
    controls.reset(2, 0b11);
    SystemLibraryServices services(LibrarySearch({PreparedDirectory("current")}));
    RecordingView view;
    CControlPanelLogic logic(services, view, KeysUp);

    ASSERT_TRUE(logic.OnInitDialog());
    EXPECT_THAT(view.messages, IsEmpty());
    // The scan stops once it has found as many active slots as the count: with 2 meters in slots 0
    // and 1, slot 2 is not asked.
    EXPECT_STREQ(controls.callLog(),
                 "UpdateData GetNumDevicesConnected "
                 "DeviceActive(0) SetHexMode(0) GetFiveFreqSetPoints(0) "
                 "DeviceActive(1) SetHexMode(1) GetFiveFreqSetPoints(1) ");
    EXPECT_EQ(logic.SelectedDevice(), 1);
    // The scan at start doesn't record the count it saw, so this is 0 although two meters were
    // found.
    EXPECT_EQ(logic.LastDeviceCount(), 0);
    // The values read while binding are not kept: the first tick shows the meter's.
    EXPECT_THAT(logic.SetPoints(), ElementsAre(0, 0, 0, 0, 0));
}

TEST(Binding, NoMeterMeansNoRequestAndIndexZero)
{
    PreparedControls controls("current");
    ASSERT_NE(controls.reset, nullptr);
    // Slot 0 is marked active but the count is 0; that the log has no DeviceActive(0) shows that
    // the count alone ends the scan.
    controls.reset(0, 0b1);
    SystemLibraryServices services(LibrarySearch({PreparedDirectory("current")}));
    RecordingView view;
    CControlPanelLogic logic(services, view, KeysUp);

    ASSERT_TRUE(logic.OnInitDialog());
    EXPECT_STREQ(controls.callLog(), "UpdateData GetNumDevicesConnected ");
    EXPECT_EQ(logic.SelectedDevice(), 0);
}

// A library that disappears between reading its version and loading it.
TEST(Binding, LibraryNotFoundAtLoad)
{
    testing::FakeLibraryServices services;
    services.loadFails = true;
    // Error 126 gets a text of its own, while 193 in the refused cases is shown as a number.
    services.loadError = 126;
    RecordingView view;
    CControlPanelLogic logic(services, view, KeysUp);

    EXPECT_FALSE(logic.OnInitDialog());
    EXPECT_THAT(view.messages, ElementsAre(Message{"DLL Module not Found!", kCaptionTavrinComm}));
    EXPECT_THAT(services.loaded, ElementsAre("TavrinComm.dll"));
}

}  // namespace
}  // namespace tavrin::panel
