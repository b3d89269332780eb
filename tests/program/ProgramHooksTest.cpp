// What the started program does through the hooks it fills: the look-and-feel choice,
// the colour an editor hands to the diagram, the full time-series update a new
// calculation step asks for, and the priority list copied to the clipboard.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseSiteForm.h"
#include "engine/EngSortedList.h"
#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QStyle>

#include <memory>

namespace kx {
namespace {

// Runs each test against a freshly started program with its main window shown, because the
// behaviour checked here exists only once start-up has connected the layers. SetUp points the
// settings at a new temporary folder, starts the program and then builds the window; TearDown
// takes both down and puts the application's style back. The tests act through real key presses or
// plain setters and then read the result elsewhere: in the window, the settings, the alternative
// or the clipboard.
class ProgramHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The style belongs to the whole application and would outlast this test, so it is noted
        // before the start or a skin choice can replace it.
        FStyle = QApplication::style()->name();
        TRegistryStore::SetDefaultFileName(test::NewTempFolder("programhooks") + "/settings.kxreg");
        // A failure here ends SetUp and skips the test body, but TearDown still runs, then with
        // FForm empty.
        ASSERT_EQ(test::StartProgram(FStartup, {"/NoStartFormCMD"}), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        test::StopProgram(FForm, FStartup);
        QApplication::setStyle(FStyle);
    }

    QString FStyle;
    std::unique_ptr<TStartup> FStartup;
    // Declared after FStartup, so that by member order the window is destroyed before the start-up
    // object.
    std::unique_ptr<TKXMainForm> FForm;
};

TEST_F(ProgramHooks, TheLookAndFeelChoiceAppliesTheChosenSkin)
{
    auto* combo = FForm->findChild<QComboBox*>(QStringLiteral("LookAndFeelCombo"));
    ASSERT_TRUE(combo);
    // Every selectable skin, the stored one ("Office2013White" unless another is stored) chosen.
    ASSERT_EQ(combo->count(), 10);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Classic"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Office2013White"));

    // The program's own skin is on: the choice changes nothing.
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(FForm->LookAndFeelSkinName(), QString());
    EXPECT_EQ(QELVerReg()->AXReadString("UI", "SkinID", "", false), QStringLiteral("Office2013White"));

    // Written straight to the settings with the window open: the next key press must already
    // follow it, without a restart.
    QELVerReg()->AXWriteBoolean("UI", "UseKXSkin", false);
    QTest::keyClick(combo, Qt::Key_Up);  // "Caramel"
    EXPECT_EQ(FForm->LookAndFeelSkinName(), QStringLiteral("Caramel"));
    EXPECT_EQ(FForm->LookAndFeelKind(), 1);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(QELVerReg()->AXReadString("UI", "SkinID", "", false), QStringLiteral("Caramel"));

    QTest::keyClick(combo, Qt::Key_Home);  // "Liquid"
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);  // "Blue": the standard look of kind 3
    EXPECT_EQ(FForm->LookAndFeelSkinName(), QString());
    EXPECT_EQ(FForm->LookAndFeelKind(), 3);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("windows"));
    // The stored id is not the text shown: the entry "Blue" is kept as "Office 11".
    EXPECT_EQ(QELVerReg()->AXReadString("UI", "SkinID", "", false), QStringLiteral("Office 11"));
}

TEST_F(ProgramHooks, TheColourChosenInAnEditorIsTheMainWindowsNextComponentColour)
{
    TKVBaseSiteForm editor;
    editor.show();
    QCoreApplication::processEvents();
    // With a single entry the End key could not change the selection.
    ASSERT_GT(editor.ccbColor->count(), 1);
    QTest::keyClick(editor.ccbColor, Qt::Key_End);
    const QColor chosen = editor.ccbColor->currentData().value<QColor>();
    ASSERT_TRUE(chosen.isValid());
    // Red sits in the lowest byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
    EXPECT_EQ(FForm->TempComponentColor, chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
}

TEST_F(ProgramHooks, ANewCalculationStepAsksTheAlternativeForAFullTimeSeriesUpdate)
{
    TKVMain* alt = CurrentKVMain();
    ASSERT_TRUE(alt);
    TProjectIDCalc* calc = GetProjectIDCalc();
    ASSERT_TRUE(calc && calc->GetData());
    // Cleared first, so that only the setter calls below can raise it.
    alt->FFullUpdateTimeseriesFlag = false;
    calc->GetData()->SetCalcPeriodLengthMinutes(60);  // unchanged: no update
    EXPECT_FALSE(alt->FFullUpdateTimeseriesFlag);
    calc->GetData()->SetCalcPeriodLengthMinutes(15);
    EXPECT_TRUE(alt->FFullUpdateTimeseriesFlag);
}

TEST_F(ProgramHooks, ThePriorityListCopiedWithoutAFileNameIsOnTheClipboard)
{
    // Emptied so that text left from earlier cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    TSortedList list;
    list.Dump(QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), list.DumpText());
    // Without this, an empty dump would equal the cleared clipboard and the comparison above would
    // prove nothing.
    EXPECT_FALSE(list.DumpText().isEmpty());
}

}  // namespace
}  // namespace kx
