// What a person gets from the program as its real start-up wires it, with no hook
// installed by the test: the export commands, the quick-access bar and the recent files
// across a restart, and "Open" in the data view.
#include "app/MRUReaderWriter.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"
#include "overviews/ui/KXDataMainForm.h"
#include "tests/app/DistrictHeatingPlant.h"
#include "tests/app/PlantFixture.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QTreeWidget>

namespace kx::test {
namespace {

class ProgramWiring : public TPlantProgramTest {
protected:
    ProgramWiring() : TPlantProgramTest(QStringLiteral("wiring")) {}

    // The program as a person starts it, with the main window shown, on the test's own
    // settings file (kept across a restart).
    void Start(const QStringList& Args = {})
    {
        TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
        ASSERT_EQ(StartProgram(FStartup, Args), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        QCoreApplication::processEvents();
    }
    void Stop() { StopProgram(FForm, FStartup); }
    TKXDataMainForm* DataMain() const { return dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(CurrentKVMain())); }
};

TEST_F(ProgramWiring, ExportEnergyConversionAsksForTheSetUpThenWritesTheMonthsOfTheCalculatedPlant)
{
    const QString project = MakeProject(QStringLiteral("export plant.kxpx"),
                                        [](TKVMain& Alt) { BuildDistrictHeatingPlant(Alt, {}); });
    Start({project});
    ASSERT_EQ(FForm->CurrentFile(), project);
    QAction* exportEnergy = FForm->Ribbon()->Action(QStringLiteral("acExportEnergyConversion"));
    ASSERT_NE(exportEnergy, nullptr);
    EXPECT_TRUE(exportEnergy->isEnabled());
    // The monthly cash flow writes the payment export; reports without a window cannot export yet.
    EXPECT_TRUE(FForm->Ribbon()->Action(QStringLiteral("acExportEconomy"))->isEnabled());
    EXPECT_FALSE(FForm->Ribbon()->Action(QStringLiteral("acExportHydralic"))->isEnabled());

    // Cancelled: nothing is calculated or written.
    QString title;
    DriveModal([&title](QWidget* w) {
        title = w->windowTitle();
        ClickButton(w, QStringLiteral("Cancel"));
    });
    exportEnergy->trigger();
    EXPECT_EQ(title, QStringLiteral("Export energy conversion setup"));
    EXPECT_TRUE(CurrentKVMain()->CalcDataChanged());

    const QString csv = FDir + QStringLiteral("/months.csv");
    DriveModal([&csv](QWidget* w) {
        w->findChild<QRadioButton*>(QStringLiteral("rbMonth"))->click();
        w->findChild<QRadioButton*>(QStringLiteral("rgDestination1"))->click();
        w->findChild<QLineEdit*>(QStringLiteral("edSavePath"))->setText(csv);
        w->findChild<QComboBox*>(QStringLiteral("cbList"))->setCurrentText(QStringLiteral(";"));
        w->findChild<QComboBox*>(QStringLiteral("cbDecimal"))->setCurrentText(QStringLiteral("."));
        ClickButton(w, QStringLiteral("OK"));
    });
    exportEnergy->trigger();
    EXPECT_FALSE(CurrentKVMain()->CalcDataChanged());
    ASSERT_TRUE(QFileInfo(csv).isFile());
    // Read by Python's csv module: the demand column of the twelve months holds the
    // plant's annual heat, and the boiler and the CHP unit together produce it.
    QProcess py;
    py.start(Python3(), {QStringLiteral("-c"), QStringLiteral(R"(
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig'), delimiter=';'))
head = next(i for i, r in enumerate(rows) if any('Demand' in c for c in r))
cols = rows[head]
def total(pred):
    idx = [i for i, c in enumerate(cols) if pred(c)]
    s = 0.0
    for r in rows[head + 1:]:
        for i in idx:
            try: s += float(r[i])
            except (ValueError, IndexError): pass
    return s
print(round(total(lambda c: 'Demand' in c), 1))
)"),
                          csv});
    ASSERT_TRUE(py.waitForFinished(WaitLimitMs));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const double demand = py.readAllStandardOutput().trimmed().toDouble();
    EXPECT_NEAR(demand, dh::AnnualHeat, dh::AnnualHeat * 0.005) << QFile(csv).fileName().toStdString();
}

TEST_F(ProgramWiring, TheQuickAccessBarAndTheRecentFilesSurviveARestart)
{
    const QString project = MakeProject(QStringLiteral("recent.kxpx"), [](TKVMain&) {});
    Start();
    ASSERT_TRUE(FForm->LoadProject(project, false));
    // A load brings the bar back as it was saved, so the user's change comes after it.
    QAction* open = FForm->Ribbon()->Action(QStringLiteral("acOpen"));
    ASSERT_NE(open, nullptr);
    FForm->Ribbon()->QuickAccessBar()->addAction(open);
    Stop();

    Start();
    EXPECT_TRUE(FForm->Ribbon()->QuickAccessBar()->actions().contains(FForm->Ribbon()->Action(QStringLiteral("acOpen"))));
    ASSERT_FALSE(FForm->MRUProjects().isEmpty());
    EXPECT_EQ(FForm->MRUProjects().front(), QFileInfo(project).absoluteFilePath());
    // Stored as every instance reads it: "path%date" below the settings root.
    QStringList stored;
    QELVerReg()->ReadStringList(QLatin1String(TMRUReaderWriter::ListName), stored);
    ASSERT_EQ(stored.size(), 1) << stored.join(" | ").toStdString();
    EXPECT_TRUE(stored.front().startsWith(QFileInfo(project).absoluteFilePath() + QLatin1Char('%')));
    Stop();
}

TEST_F(ProgramWiring, OpenInTheDataViewShowsTheItemInTheDataDialog)
{
    Start();
    TKVMain* alt = CurrentKVMain();
    TKVSubData* fuels = alt->SubDataById(400);
    ASSERT_NE(fuels, nullptr);
    ASSERT_GT(fuels->SubData().Count(), 0);
    TKVSubData& carrier = fuels->SubData().Items(0);
    TKXDataMainForm* dm = DataMain();
    ASSERT_NE(dm, nullptr);
    dm->SelectTreeEntry(&carrier, true, false);
    ASSERT_EQ(dm->SelectedNode(), &carrier);
    QString objectName;
    bool editor = false;
    DriveModal([&](QWidget* w) {
        objectName = w->objectName();
        // A resource has its own editor, which the data dialog holds.
        editor = w->findChild<QWidget*>(QStringLiteral("FuelsForm")) != nullptr;
        ClickButton(w, QStringLiteral("Cancel"));
    });
    // Enter in the data tree is "Open".
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dm->DataTree(), &enter);
    EXPECT_EQ(objectName, QStringLiteral("KVBaseFormDialog"));
    EXPECT_TRUE(editor);
    EXPECT_FALSE(alt->DataChanged());
}

}  // namespace
}  // namespace kx::test
