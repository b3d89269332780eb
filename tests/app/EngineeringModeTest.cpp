// The engineering mode window in the started program: Ctrl+Alt+F8 on the main window
// shows it, its switches act on the next calculation, "Dump BaseIDs" lists the report of
// the calculation log, and the forced error ends in a message, not in the event loop.
#include "calcrun/ui/EngDebugForm.h"
#include "calcrun/ui/EngineeringModeFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/Setting.h"
#include "examples/PlantBuilding.h"
#include "foundation/axsDialogs.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/rtl/DateUtils.h"
#include "tests/app/StartedPlant.h"
#include "tests/support/FreePascalText.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/SolarUnitData.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

namespace kx {
namespace {

// Drives the engineering mode form through its own widgets in a program started with a plant, and
// reads the outcome back from the settings, a clipboard hook, the result grid, the tree or the
// memo. The tests work on state shared beyond the form: the settings, the clipboard hook and the
// file dialog hook. TearDown resets the first two, while the test that replaces the file dialog
// puts it back itself. Handlers for message boxes are installed before the click that opens the
// box.
class EngineeringMode : public test::TStartedPlantTest {
protected:
    EngineeringMode() : TStartedPlantTest(QStringLiteral("engmode")) {}
    void TearDown() override
    {
        // The hooks set by the tests write to a QString local to the test body, which is gone by
        // now, so an empty hook has to replace them.
        SetClipboardTextHook({});
        if (Settings()) {
            // These are the values the first test expects to find when the form opens: debug off,
            // threaded, one extra day. They are put back before the base class tears the program
            // down.
            Settings()->DebugversionCMD = false;
            Settings()->Threading = true;
            Settings()->NumExtraDaysInMonthCalc = 1;
        }
        TStartedPlantTest::TearDown();
    }
};

TEST_F(EngineeringMode, CtrlAltF8ShowsItsSwitchesWhichTheNextRunFollows)
{
    TKVMain& alt = StartWithPlant();
    QTest::keyClick(FForm.get(), Qt::Key_F8, Qt::ControlModifier | Qt::AltModifier);
    TEngineeringModeForm* f = GetEngineeringModeForm();
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Engineering Mode"));
    EXPECT_TRUE(f->cbThreaded->isChecked());
    EXPECT_FALSE(f->debugCheckBox->isChecked());
    EXPECT_EQ(f->seExtraDays->value(), 1);
    // The trade-log tab is not among the tabs.
    EXPECT_EQ(f->pcMain->indexOf(f->tsTradeLog), -1);

    // The form has no step for accepting changes: each switch writes to the settings as it is
    // changed, which the three checks after the edits rely on.
    f->cbThreaded->setChecked(false);
    f->debugCheckBox->setChecked(true);
    f->seExtraDays->setValue(3);
    EXPECT_FALSE(Settings()->Threading);
    EXPECT_TRUE(Settings()->DebugversionCMD);
    EXPECT_EQ(Settings()->NumExtraDaysInMonthCalc, 3);
    // Back to one extra day, so that the run below differs from a usual one only in threading and
    // debug mode.
    Settings()->NumExtraDaysInMonthCalc = 1;

    // The next run is in turn on the main thread, with the debug window shown; the test
    // lets it run on without steps.
    int shown = 0;
    // With threading off, Calculate occupies this thread, and the timer fires only when events are
    // processed inside it, as during the wait for a step. Without these clicks nobody would
    // release that wait.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TeEngDebugWindow*>(w); d && d->isVisible()) {
                // Counts timer ticks that found a visible window, not windows, so the check after
                // the run asks for at least one.
                ++shown;
                // Clearing the box keeps later steps from waiting; the click then releases a step
                // that is already waiting.
                d->waitForStepCheckBox->setChecked(false);
                if (d->Waiting()) d->stepButton->click();
            }
    });
    watch.start(5);
    {
        test::TNoModalGuard noWindow;
        ASSERT_TRUE(alt.Calculate());
    }
    watch.stop();
    EXPECT_GE(shown, 1);

    // Shown again, the window reads the switches as they are now.
    f->hide();
    // Changed while the form is hidden, so its box still carries the old tick and only a fresh
    // read on showing can clear it. Threading stays false, so the other box must stay clear too,
    // which tells reading the settings from going back to defaults.
    Settings()->DebugversionCMD = false;
    f->show();
    EXPECT_FALSE(f->debugCheckBox->isChecked());
    EXPECT_FALSE(f->cbThreaded->isChecked());
    f->hide();
}

TEST_F(EngineeringMode, DumpBaseIDsPutsTheCalculationLogsLineOnTheClipboard)
{
    StartWithPlant();
    QString clip;
    SetClipboardTextHook([&](const QString& T) { clip = T; });
    TEngineeringModeForm* f = GetEngineeringModeForm();
    f->buDumpBaseIDs->click();
    // The lines end in CR LF, and skipping empty parts drops the empty piece behind the last one.
    const QStringList lines = clip.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("Reports ;BaseID: ;20500;NodeText: ;CalculationLog"))) << clip.toStdString();
    EXPECT_FALSE(lines.filter(QStringLiteral("InputData ;BaseID: ;")).isEmpty());
    for (const QString& l : lines)
        EXPECT_TRUE(l.startsWith(QStringLiteral("InputData ;BaseID: ;")) || l.startsWith(QStringLiteral("Reports ;BaseID: ;")))
            << l.toStdString();

    // The forced error is shown as a message.
    QString message;
    // Set up before the click, because the click does not return until the message box is closed.
    // Only a label containing "forced" is kept, so other labels in the box do not overwrite the
    // text.
    test::DriveModals({[&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text().contains(QStringLiteral("forced"))) message = l->text();
        test::ClickButton(w, QStringLiteral("OK"));
    }});
    f->Button1->click();
    EXPECT_TRUE(message.contains(QStringLiteral("forced exeption"))) << message.toStdString();
}

TEST_F(EngineeringMode, SolarDebugGivesARowPerStepOfTheChosenUnitAndCopiesItWithTabs)
{
    TKVMain& alt = StartWithPlant();
    TEngineeringModeForm* f = GetEngineeringModeForm();
    // A project without solar units lists none, and "Calc!" says so.
    f->show();
    EXPECT_EQ(f->pcMain->tabText(f->pcMain->indexOf(f->cxTabSheet2)), QStringLiteral("Solar Debug"));
    EXPECT_EQ(f->solarUnitComboBox->count(), 0);
    QString message;
    test::DriveModal([&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) message += l->text();
        test::ClickButton(w, QStringLiteral("OK"));
    });
    f->calcButton->click();
    EXPECT_TRUE(message.contains(QStringLiteral("List index out of bounds"))) << message.toStdString();
    f->hide();

    // A PV unit of 2 MW.
    auto& pv = examples::NewItem<TEnergyPlant>(alt, examples::Node(alt, ridEnergyPlantCalc), 0, "TEnergyPlant",
                                               QStringLiteral("PV"));
    pv.SetSiteID(examples::FirstSiteId(alt));
    pv.State0()->SetProductionUnitType(puSolarPV);
    pv.SolarUnit().SetInstalledElecCapacity(2);
    alt.RootDataRegister().UpdateInternalData(0, 0);
    // Showing a widget that is already visible raises no show event, which is why the form was
    // hidden before the unit was added.
    f->show();
    ASSERT_EQ(f->solarUnitComboBox->count(), 1);
    EXPECT_EQ(f->solarUnitComboBox->currentText(), QStringLiteral("PV"));
    {
        test::TNoModalGuard quiet;
        f->calcButton->click();
    }
    // The titles, then one row per hour of the calculated year, from its first hour on.
    ASSERT_EQ(f->solarResultGrid->columnCount(), 37);
    // Row 0 holds the titles, so the n-th hour stands in row n; 8760 is 365 days of 24 hours.
    EXPECT_EQ(f->solarResultGrid->rowCount(), 1 + 8760);
    EXPECT_EQ(f->solarResultGrid->item(0, 2)->text(), QStringLiteral("Production"));
    EXPECT_EQ(f->solarResultGrid->item(0, 36)->text(), QStringLiteral("KThetaDiffRefl"));
    const TDateTime start = GetExtCondCalc()->CalcStartTime();
    EXPECT_EQ(f->solarResultGrid->item(1, 0)->text(), DateTimeToStr(start));
    // A TDateTime counts days, so an hour is 1/24. The last row is 8759 hours after the first,
    // which is 364 days and 23 hours.
    EXPECT_EQ(f->solarResultGrid->item(8760, 0)->text(), DateTimeToStr(start + 8759.0 / 24.0));

    QString clip;
    SetClipboardTextHook([&](const QString& T) { clip = T; });
    f->cxButton1->click();
    const QStringList lines = clip.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8761);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("DT\tRealDT\tProduction\t")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("KThetaDiffRefl\t")));
    EXPECT_EQ(lines[5].count(QLatin1Char('\t')), 37);
}

TEST_F(EngineeringMode, StoredPropertiesAreListedPerDataClassWithoutTheBookkeepingKeys)
{
    StartWithPlant();
    QString clip;
    SetClipboardTextHook([&](const QString& T) { clip = T; });
    TEngineeringModeForm* f = GetEngineeringModeForm();
    EXPECT_EQ(f->pcMain->tabText(f->pcMain->indexOf(f->cxTabSheet3)), QStringLiteral("Published properties"));
    f->btnGetStoredPublishedProperties->click();
    const QStringList lines = clip.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // 27 classes, each with its "Properties" node.
    EXPECT_EQ(f->TreeView1->topLevelItemCount(), 27);
    EXPECT_EQ(lines.count(QStringLiteral("Properties")), 27);
    EXPECT_EQ(lines.first(), QStringLiteral("TProjectID"));
    // Equal first and last positions mean that the class is not listed twice.
    EXPECT_EQ(lines.indexOf(QStringLiteral("TTaxationData")), lines.lastIndexOf(QStringLiteral("TTaxationData")));
    // The pattern is tied to the line start and to the colon, so a longer key that merely contains
    // one of these names is not caught.
    for (const char* key : {"UniqueID", "ModifiedTime", "CalcChanged", "ModifiedInAlternative"})
        EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^%1:").arg(QLatin1String(key)),
                                                    QRegularExpression::CaseInsensitiveOption))
                        .isEmpty())
            << key;
    // The power curve's keys, integers before texts before numbers.
    const int curve = int(lines.indexOf(QStringLiteral("TPowerCurve")));
    ASSERT_GE(curve, 0);
    QStringList kinds;
    // The class name is at curve and its "Properties" node at curve + 1, so the keys start at
    // curve + 2 and end at the first line without ": ". A kind is added only when it differs from
    // the one before: Integer, Integer, String gives two entries.
    for (int i = curve + 2; i < lines.size() && lines[i].contains(QStringLiteral(": ")); ++i)
        if (kinds.isEmpty() || kinds.last() != lines[i].section(QStringLiteral(": "), 1))
            kinds << lines[i].section(QStringLiteral(": "), 1);
    EXPECT_FALSE(kinds.isEmpty());
    QStringList order = {"Integer", "String", "Double", "Char"};
    int last = -1;
    // Positions must strictly rise, though kinds may be left out: Integer then Double gives 0, 2
    // and passes, while Integer, String, Integer gives 0, 1, 0 and fails. An unknown kind gives
    // -1, which is never above last.
    for (const QString& k : kinds) {
        const int at = int(order.indexOf(k));
        EXPECT_GT(at, last) << kinds.join(", ").toStdString();
        last = at;
    }
    EXPECT_TRUE(f->TreeView1->topLevelItem(0)->isExpanded());
}

TEST_F(EngineeringMode, AnObjectStreamFileIsAskedForAndShownAsThePlatformReadsIt)
{
    TKVMain& alt = StartWithPlant();
    TEngineeringModeForm* f = GetEngineeringModeForm();
    // A unit saved as its own file: a stream behind a resource header.
    const QString file = FDir + QStringLiteral("/Boiler.kxu");
    TKVSubData* unit = nullptr;
    // The walk visits the whole subtree, and the test on unit keeps the first plant found in
    // pre-order.
    ForEachNodePreOrder(*alt.SubDataById(600), [&](TKVSubData& N) {
        if (!unit && dynamic_cast<TEnergyPlant*>(N.BaseData())) unit = &N;
    });
    ASSERT_NE(unit, nullptr);
    alt.SaveData(unit, file);
    QString asked;
    auto saved = OnShowFileDialog;
    // Stands in for the user: it notes the mask of the first filter, names the file and returns
    // true as an accepted dialog does. Without filters the mask stays empty and the check for
    // *.dfm fails.
    OnShowFileDialog = [&](TFileDialogRequest& R) {
        asked = R.Filters.empty() ? QString() : R.Filters.front().Mask;
        R.FileName = file;
        return true;
    };
    f->cxButton5->click();
    EXPECT_TRUE(asked.contains(QStringLiteral("*.dfm")));
    const QString shown = f->cxMemo1->toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("object "))) << shown.left(200).toStdString();
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The expected text comes from a separate converter reading the same bytes, so the form is not
    // compared with its own output.
    const QString reference = test::FreePascalText(in.readAll());
    ASSERT_FALSE(reference.isEmpty()) << "fpc is installed by the project's scripts";
    EXPECT_EQ(shown, reference);

    // A file that is no object stream: a message, the memo keeps its text.
    const QString bad = FDir + QStringLiteral("/notes.txt");
    {
        // The inner scope closes the file, so its text is written out before the form opens it.
        QFile b(bad);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write("just text\n");
    }
    OnShowFileDialog = [&](TFileDialogRequest& R) {
        R.FileName = bad;
        return true;
    };
    QString message;
    test::DriveModal([&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) message += l->text();
        test::ClickButton(w, QStringLiteral("OK"));
    });
    f->cxButton5->click();
    // TearDown leaves this hook alone, and both replacements capture locals of this test, so it is
    // put back here.
    OnShowFileDialog = saved;
    EXPECT_FALSE(message.isEmpty());
    // Compared with the text of the first file, so a failed load must not empty or partly fill the
    // memo.
    EXPECT_EQ(f->cxMemo1->toPlainText(), shown);
}

}  // namespace
}  // namespace kx
