// The dialog offscreen over fake meters: following the first active meter on the timer,
// "Set Values", and the rule that neither Escape nor Enter closes the dialog.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/FakeMeters.h"
#include "ui/CQX7300ControlPanelDlg.h"

namespace tavrin::panel {
namespace {

using ::testing::ElementsAre;
using testing::FakeLibraryServices;
using testing::FakeMeters;
using ::testing::IsEmpty;
using Write = FakeMeters::Write;

class DialogTest : public ::testing::Test {
protected:
    // The dialog is built before this body runs, so Reset also wipes whatever its construction did
    // to the fake meters, a single instance that the tests share. The replaced message box records
    // the caption and text instead of opening a modal box that would wait for a click.
    DialogTest()
    {
        Meters().Reset();
        dialog.SetMessageBox([this](QWidget*, const QString& text, const QString& caption) {
            messages.push_back((caption + ": " + text).toStdString());
        });
    }

    static FakeMeters& Meters() { return FakeMeters::Instance(); }

    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (int box = 0; box < 5; ++box) {
            texts.push_back(dialog.SetPointBox(box)->text().toStdString());
        }
        return texts;
    }

    // Types through key events, so the text passes the edit's own input handling as a user's
    // would. Needs five texts, since at() throws on fewer.
    void Type(const std::vector<QString>& texts)
    {
        for (int box = 0; box < 5; ++box) {
            QLineEdit* edit = dialog.SetPointBox(box);
            edit->clear();
            QTest::keyClicks(edit, texts.at(static_cast<std::size_t>(box)));
        }
    }

    void PressSetValues() { QTest::mouseClick(dialog.SetValuesButton(), Qt::LeftButton); }

    // Declared before dialog, which works through it: it is built first and destroyed after the
    // dialog.
    FakeLibraryServices services;
    CQX7300ControlPanelDlg dialog{services};
    std::vector<std::string> messages;
};

TEST_F(DialogTest, MeterAppearingAfterStartIsFollowedUntilItsValuesArrive)
{
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_TRUE(dialog.TimerRunning());
    EXPECT_THAT(messages, IsEmpty());

    Meters().count = 1;
    Meters().active[3] = true;
    Meters().calls.clear();
    // Called directly, so the test sets the moment of the tick and doesn't wait for the timer.
    dialog.OnTimer();
    EXPECT_EQ(dialog.Logic().SelectedDevice(), 3);
    // The tick that selects slot 3 asks for the set points twice, once together with SetHexMode
    // and once more to fill the boxes; the next tick asks once.
    EXPECT_THAT(Meters().Requests(),
                ElementsAre("SetHexMode(3)", "GetFiveFreqSetPoints(3)", "GetFiveFreqSetPoints(3)"));
    EXPECT_THAT(Boxes(), ElementsAre("0", "0", "0", "0", "0"));

    // No reply yet: each tick asks again and shows the library's copy.
    Meters().calls.clear();
    dialog.OnTimer();
    EXPECT_THAT(Meters().Requests(), ElementsAre("GetFiveFreqSetPoints(3)"));
    EXPECT_THAT(Boxes(), ElementsAre("0", "0", "0", "0", "0"));

    Meters().setPoints[3] = {365, 405, 450, 530, 0};
    Meters().fresh[3] = true;
    dialog.OnTimer();
    EXPECT_THAT(Boxes(), ElementsAre("365", "405", "450", "530", "0"));

    // Shown once: the boxes now belong to the user.
    Meters().calls.clear();
    Meters().setPoints[3] = {700, 700, 700, 700, 700};
    dialog.OnTimer();
    EXPECT_THAT(Meters().Requests(), IsEmpty());
    EXPECT_THAT(Boxes(), ElementsAre("365", "405", "450", "530", "0"));
}

TEST_F(DialogTest, CountDroppingToZeroLeavesTheBoxes)
{
    Meters().count = 1;
    Meters().active[0] = true;
    Meters().setPoints[0] = {400, 500, 600, 700, 0};
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.OnTimer();
    EXPECT_THAT(Boxes(), ElementsAre("400", "500", "600", "700", "0"));

    Meters().count = 0;
    Meters().active[0] = false;
    Meters().calls.clear();
    dialog.OnTimer();
    // The first tick sees the count go from 1 to 0, the second finds it still 0; neither may ask
    // the meter or clear the boxes.
    dialog.OnTimer();
    EXPECT_THAT(Meters().Requests(), IsEmpty());
    EXPECT_EQ(dialog.Logic().SelectedDevice(), 0);
    EXPECT_THAT(Boxes(), ElementsAre("400", "500", "600", "700", "0"));
}

TEST_F(DialogTest, MeterAtTheLastSlotIsNeverSelected)
{
    ASSERT_TRUE(dialog.OnInitDialog());
    Meters().count = 1;
    Meters().active[254] = true;
    Meters().calls.clear();
    dialog.OnTimer();
    // The scan ends before slot 254, so nothing is found and the selection stays at 0; the count
    // of 1 is remembered all the same.
    EXPECT_EQ(std::count(Meters().calls.begin(), Meters().calls.end(), "DeviceActive(254)"), 0);
    EXPECT_THAT(Meters().Requests(), IsEmpty());
    EXPECT_EQ(dialog.Logic().SelectedDevice(), 0);
    EXPECT_EQ(dialog.Logic().LastDeviceCount(), 1);
}

// One text per box, and the writes expected from them as meter index, box and value; a box whose
// value is refused has no entry.
struct SetValuesCase {
    const char* name;
    std::vector<QString> texts;
    std::vector<Write> writes;  // for the selected meter, index 2
};

// The row's name, also where the test's name shows its parameter.
void PrintTo(const SetValuesCase& row, std::ostream* out)
{
    *out << row.name;
}

class SetValues : public DialogTest, public ::testing::WithParamInterface<SetValuesCase> {};

TEST_P(SetValues, WritesAcceptedValuesOnly)
{
    Meters().count = 1;
    Meters().active[2] = true;
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.OnTimer();
    // Drops anything written before the button is pressed, so the comparison sees the button's
    // writes alone.
    Meters().writes.clear();

    Type(GetParam().texts);
    PressSetValues();

    EXPECT_EQ(Meters().writes, GetParam().writes);
    std::vector<std::string> typed;
    for (const QString& text : GetParam().texts) {
        typed.push_back(text.toStdString());
    }
    EXPECT_EQ(Boxes(), typed) << "the boxes keep what the user typed";
}

// A value is written if it is 0 or from 320 to 750, after the number is cut to 16 bits: 65856 -
// 65536 = 320. Text without a number counts as 0 and is written. Only the first nine characters
// are read, though the box keeps all ten: 0000004500 gives 450, and 1234567890 gives 123456789,
// whose low 16 bits are 52501, out of range; all ten digits would have left 722 and a write.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetValues,
    ::testing::Values(
        SetValuesCase{"OutOfRangeSkippedTextAndEmptyAreZero",
                      {"450", "0", "751", "abc", ""},
                      {{2, 0, 450}, {2, 1, 0}, {2, 3, 0}, {2, 4, 0}}},
        SetValuesCase{"RangeEdges", {"320", "750", "319", "751", "-1"}, {{2, 0, 320}, {2, 1, 750}}},
        SetValuesCase{"Low16BitsOfTheNumber",
                      {"65856", "  405", "+530 nm", "0000004500", "1234567890"},
                      {{2, 0, 320}, {2, 1, 405}, {2, 2, 530}, {2, 3, 450}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, SetValuesForAMeterThatIsGoneStillReachesTheLibrary)
{
    Meters().count = 1;
    Meters().active[1] = true;
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.OnTimer();
    Meters().count = 0;
    Meters().active[1] = false;
    // This tick sees the meter gone but keeps slot 1 selected, which is why the write below still
    // goes to 1.
    dialog.OnTimer();
    Meters().writes.clear();

    Type({"450", "", "", "", ""});
    PressSetValues();
    // Looks at the first write alone, since the four empty boxes count as 0 and are written too.
    EXPECT_EQ(Meters().writes.front(), (Write{1, 0, 450}));
}

TEST_F(DialogTest, EscapeAndEnterDoNotCloseTheDialog)
{
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "Escape";
    // Exit is the default button, and a plain QDialog presses it on Enter in a box. Qt has
    // separate key codes for the main Enter key and the keypad's, so both are tried.
    QTest::keyClick(dialog.SetPointBox(0), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "Enter in a box";
    QTest::keyClick(dialog.SetPointBox(0), Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible()) << "keypad Enter in a box";
    dialog.ExitButton()->setFocus();
    QTest::keyClick(dialog.ExitButton(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "Enter on Exit";
    EXPECT_TRUE(dialog.TimerRunning());

    QTest::mouseClick(dialog.ExitButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible()) << "Exit";
    EXPECT_FALSE(dialog.TimerRunning());
}

TEST_F(DialogTest, CloseBoxCloses)
{
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.close());
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DialogTest, FailedBindingClosesTheDialog)
{
    services.versionInfo.clear();
    EXPECT_FALSE(dialog.OnInitDialog());
    EXPECT_THAT(messages, ElementsAre("Tavrin.DLL Module load failure: "
                                      "Unable to obtain DLL version information!"));
    // Has to return without waiting for the user, or the test would hang here with nobody to close
    // the dialog.
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
}

// The key that dismissed the failure's message box is still down when the failed start asks
// to close: the dialog ends all the same, and calls nothing of the library it never bound.
TEST_F(DialogTest, FailedStartEndsWhileTheKeysAreDown)
{
    services.exports.erase("GetCurrentOffsetSlope");
    // Pressed without a release, so both keys are down all through OnInitDialog.
    QTest::keyPress(&dialog, Qt::Key_Escape);
    QTest::keyPress(&dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.OnInitDialog());
    QTest::keyRelease(&dialog, Qt::Key_Return);
    QTest::keyRelease(&dialog, Qt::Key_Escape);
    EXPECT_THAT(messages, ElementsAre("Tavrin.DLL Module load failure: "
                                      "Unable to load all DLL functions!"));
    EXPECT_FALSE(dialog.TimerRunning());
    EXPECT_THAT(Meters().calls, IsEmpty());
}

// The keys down at a close refuse it only once the dialog runs.
TEST_F(DialogTest, KeysDownRefuseTheCloseOfARunningDialog)
{
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyPress(&dialog, Qt::Key_Escape);
    // The same close() goes through below once Escape is up, so the key alone is what refuses it
    // here.
    EXPECT_FALSE(dialog.close());
    QTest::keyRelease(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.close());
}

TEST_F(DialogTest, LaidOutInTemplateOrder)
{
    // Tab order: the five boxes, "Set Values", "Exit", and round again.
    std::vector<QWidget*> order;
    QWidget* widget = dialog.SetPointBox(0);
    // Seven widgets take the focus, so eight steps come back to the first box and show that the
    // chain closes.
    for (int i = 0; i < 8; ++i) {
        order.push_back(widget);
        widget = widget->nextInFocusChain();
        // The focus chain also holds widgets that can't take the focus, such as labels; Tab passes
        // them by.
        while (widget->focusPolicy() == Qt::NoFocus) {
            widget = widget->nextInFocusChain();
        }
    }
    EXPECT_THAT(order,
                ElementsAre(dialog.SetPointBox(0), dialog.SetPointBox(1), dialog.SetPointBox(2),
                            dialog.SetPointBox(3), dialog.SetPointBox(4), dialog.SetValuesButton(),
                            dialog.ExitButton(), dialog.SetPointBox(0)));
    EXPECT_TRUE(dialog.ExitButton()->isDefault());
    EXPECT_EQ(dialog.windowTitle(), "LED Photavo Control Panel");
    // Boxes stacked top to bottom, each beside its label, all inside the dialog.
    for (int box = 0; box < 5; ++box) {
        SCOPED_TRACE(box);
        // geometry() is relative to the parent widget, so comparing it with dialog.rect() relies
        // on the boxes being direct children of the dialog.
        const QRect place = dialog.SetPointBox(box)->geometry();
        EXPECT_TRUE(dialog.rect().contains(place));
        if (box > 0) {
            EXPECT_GT(place.top(), dialog.SetPointBox(box - 1)->geometry().bottom());
        }
    }
}

}  // namespace
}  // namespace tavrin::panel
