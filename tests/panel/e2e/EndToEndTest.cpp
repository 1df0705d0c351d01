// The control panel end to end: the real dialog, the real TavrinComm.dll found by the panel's
// own search rule, and the library's sim backend. The test process links libTavrinSim, so it
// holds the same simulated bus as the library it loads: it looks at the meters' own state and
// plugs and pulls adapters while the dialog's timer drives the library.
//
// CTest sets the environment: TAVRIN_DRIVER=sim, LD_LIBRARY_PATH at the library's build
// directory, QT_QPA_PLATFORM=offscreen and a private XDG_CONFIG_HOME.
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/bus/SimBus.h"
#include "loader/LibrarySearch.h"
#include "logic/LibraryServices.h"
#include "ui/CQX7300ControlPanelDlg.h"

namespace tavrin::panel {
namespace {

using sim::SimBus;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kFirstMeter = "SIM00001";
constexpr const char* kSecondMeter = "SIM00002";

// How long a step may take before the test gives up on it: a bound on waiting, never a
// measure of speed. The dialog's timer ticks every 100 ms and a step needs a few ticks.
constexpr int kPatienceMs = 20000;

using Options = std::array<std::uint16_t, 5>;

class PanelEndToEnd : public ::testing::Test {
protected:
    PanelEndToEnd()
    {
        // One meter, its bytes at the wire's own pace, as TAVRIN_SIM's default gives.
        Bus().Configure(sim::ParseSimConfig("meters=1"));
        dialog.SetMessageBox([this](QWidget*, const QString& text, const QString& caption) {
            messages.push_back((caption + ": " + text).toStdString());
        });
    }
    ~PanelEndToEnd() override
    {
        // Every adapter out, and one tick for the library to see them go, so that a later
        // test in this process starts, as in a fresh one, from a library without meters.
        Bus().Configure({});
        dialog.OnTimer();
    }

    static SimBus& Bus() { return SimBus::Instance(); }

    static Options MeterOptions(const char* serial)
    {
        Options options{};
        Bus().WithMeter(
            serial, [&](sim::MeterEmulator& meter) { options = meter.State().wavelengthOptions; });
        return options;
    }

    static void SetMeterOption(const char* serial, std::size_t slot, std::uint16_t wavelength)
    {
        Bus().WithMeter(serial, [&](sim::MeterEmulator& meter) {
            meter.State().wavelengthOptions.at(slot) = wavelength;
        });
    }

    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (int box = 0; box < 5; ++box) {
            texts.push_back(dialog.SetPointBox(box)->text().toStdString());
        }
        return texts;
    }

    static std::vector<std::string> Texts(const Options& options)
    {
        std::vector<std::string> texts;
        for (std::uint16_t value : options) {
            texts.push_back(std::to_string(value));
        }
        return texts;
    }

    // Lets the dialog's timer run until the boxes show these values.
    ::testing::AssertionResult BoxesComeToShow(const Options& options)
    {
        const std::vector<std::string> wanted = Texts(options);
        if (QTest::qWaitFor([&] { return Boxes() == wanted; }, kPatienceMs)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the boxes show " << ::testing::PrintToString(Boxes()) << ", not "
               << ::testing::PrintToString(wanted);
    }

    void TypeInto(int box, const QString& text)
    {
        QLineEdit* edit = dialog.SetPointBox(box);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Starts the dialog as the program does, up to its event loop, and waits for the first
    // meter's own options.
    void StartOnFirstMeter()
    {
        ASSERT_STREQ(std::getenv("TAVRIN_DRIVER"), "sim") << "run this test through CTest";
        const auto found = LibrarySearch::ForThisProgram().Find("TavrinComm.dll");
        ASSERT_TRUE(found.has_value()) << "TavrinComm.dll is not on the search path";
        ASSERT_TRUE(std::filesystem::equivalent(
            *found, std::filesystem::path(TAVRIN_BUILT_LIBRARY_DIR) / "TavrinComm.dll"))
            << "found " << *found << " instead of the library just built";

        ASSERT_TRUE(dialog.OnInitDialog());
        EXPECT_THAT(messages, IsEmpty());
        ASSERT_TRUE(dialog.TimerRunning());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_TRUE(BoxesComeToShow(MeterOptions(kFirstMeter)));
        EXPECT_EQ(dialog.Logic().SelectedDevice(), 0);
    }

    // Types 450 into the first box and presses "Set Values", which sends all five boxes, and
    // lets the timer carry them to the meter.
    void SetFirstOptionTo450()
    {
        const Options shown = MeterOptions(kFirstMeter);
        // Changed on the meter itself, so the box's value landing there again shows that the
        // last of the five options has arrived.
        SetMeterOption(kFirstMeter, 4, 620);
        TypeInto(0, QStringLiteral("450"));
        QTest::mouseClick(dialog.SetValuesButton(), Qt::LeftButton);
        const Options sent{450, shown[1], shown[2], shown[3], shown[4]};
        EXPECT_TRUE(QTest::qWaitFor([&] { return MeterOptions(kFirstMeter) == sent; }, kPatienceMs))
            << "the meter holds " << ::testing::PrintToString(MeterOptions(kFirstMeter));
    }

    SystemLibraryServices services{LibrarySearch::ForThisProgram()};
    CQX7300ControlPanelDlg dialog{services};
    std::vector<std::string> messages;
};

TEST_F(PanelEndToEnd, SetValuesReachesTheMeterAndASecondMeterBringsBackItsOwnValues)
{
    ASSERT_NO_FATAL_FAILURE(StartOnFirstMeter());
    SetFirstOptionTo450();
    const Options held = MeterOptions(kFirstMeter);

    // Once shown, the boxes belong to the user: neither an edit left unsent nor a change made
    // on the meter itself shows up while the meter count stays the same.
    TypeInto(1, QStringLiteral("700"));
    SetMeterOption(kFirstMeter, 2, 530);
    QTest::qWait(500);
    EXPECT_THAT(Boxes(), ElementsAre("450", "700", std::to_string(held[2]), std::to_string(held[3]),
                                     std::to_string(held[4])));

    sim::AdapterSetup second;
    second.serialNumber = kSecondMeter;
    ASSERT_TRUE(Bus().Plug(second));
    EXPECT_TRUE(BoxesComeToShow({450, held[1], 530, held[3], held[4]}));
    EXPECT_EQ(dialog.Logic().SelectedDevice(), 0) << "the first active meter stays selected";
    EXPECT_EQ(dialog.Logic().LastDeviceCount(), 2);
    EXPECT_THAT(messages, IsEmpty());
}

TEST_F(PanelEndToEnd, MeterPulledAndPluggedBackBringsBackItsOwnValues)
{
    ASSERT_NO_FATAL_FAILURE(StartOnFirstMeter());
    SetFirstOptionTo450();
    const Options held = MeterOptions(kFirstMeter);
    const std::vector<std::string> shown = Boxes();

    ASSERT_TRUE(Bus().Pull(kFirstMeter));
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return dialog.Logic().LastDeviceCount() == 0; }, kPatienceMs));
    EXPECT_EQ(Boxes(), shown) << "with no meter the boxes stay as they were";

    // While the meter is away the user edits a box and the meter's own keys change an option.
    TypeInto(1, QStringLiteral("700"));
    SetMeterOption(kFirstMeter, 2, 530);
    ASSERT_TRUE(Bus().Replug(kFirstMeter));
    EXPECT_TRUE(BoxesComeToShow({450, held[1], 530, held[3], held[4]}))
        << "the meter keeps its options while unplugged";
    EXPECT_EQ(dialog.Logic().LastDeviceCount(), 1);
    EXPECT_THAT(messages, IsEmpty());
}

}  // namespace
}  // namespace tavrin::panel
