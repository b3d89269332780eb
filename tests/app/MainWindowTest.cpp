#include "app/QuantTestData.h"
#include "app/Startup.h"
#include "app/ui/DataMainWindow.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "program/ProgramStart.h"
#include "app/ui/ProgramEntry.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/UnknownDataFieldsListFrm.h"
#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KXSingletons.h"
#include "economy/EconomyData.h"
#include "examples/PlantBuilding.h"
#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "foundation/ApplicationEvents.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/ui/QELUiUtils.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "tests/app/FakeProgramBridge.h"
#include "tests/support/SystemPython.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

#include <memory>

namespace kx {
namespace {

// The program's own start-up (core units and the windows layer) on a settings file of
// the test's own, with the data-protection policy accepted (the start-up message
// would otherwise ask for it).
class MainWindowStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder("mainwin");
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
    }
    void TearDown() override
    {
        FForm.reset();
        MainFormServices() = {};
        test::RemoveFakeProgramBridge();
        FStartup.reset();
        KXAppContext().Reset();
        SetCommandLine(QStringList{"prog"});
        TRegistryStore::SetDefaultFileName(QString());
    }
    void StartUnits(const QStringList& Args)
    {
        EXPECT_EQ(test::StartProgram(FStartup, Args, [this](const QString& line) { FLines << line; }), 0);
    }
    // Starts the units and creates and shows the main window.
    TKXMainForm& Start(const QStringList& Args)
    {
        StartUnits(Args);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        return *FForm;
    }
    TKVSubData* SiteNode(int32_t Ndx = 0)
    {
        TKVSubData* sites = KVMainList().Items(0)->SubDataById(350);
        return sites && Ndx < sites->SubData().Count() ? &sites->SubData().Items(Ndx) : nullptr;
    }
    // A saved project with the new project's content (one alternative, one site).
    QString SaveFixtureProject(const QString& Name)
    {
        const QString file = FDir + "/" + Name;
        KVMainList().Save(file, false);
        return file;
    }

    QString FDir;
    QStringList FLines;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
};

TEST_F(MainWindowStart, StartUpWiresRegistersHooksAndWindows)
{
    StartUnits({});
    // The form/data register and the report register are filled.
    const TFormDataRegister& forms = FormDataRegister();
    QStringList formIds;
    forms.FormIdNametoStrings(formIds);
    EXPECT_GE(forms.Count(), 20);
    EXPECT_NE(forms.VisitOrder().size(), 0u);
    const TRepFormDataRegister& reports = RepFormDataRegister();
    ASSERT_EQ(reports.Count(), 38);
    EXPECT_EQ(reports.GetRootNameByFormClass("TMainResultForm"), "Energy conversion, annual");
    EXPECT_EQ(reports.GetRootNodeIDByFormClassName("TKXCalculationReportForm"), 20500);
    EXPECT_EQ(reports.Entry(21).PrePeriodText, "Opening Balance");
    EXPECT_EQ(reports.Entry(27).ExpandType, etGetList);
    // A shown condition belongs to the report's own unit; until it sets one the entry is
    // shown. The strategy report's unit sets its own at start-up.
    const TRepFormDataRegisterData& npc = reports.Entry(25);
    ASSERT_EQ(npc.FormClassName, "TEcoNPCStrategyForm");
    EXPECT_TRUE(ReportVisibilityConditions().contains("TEcoNPCStrategyForm"));
    const auto saved = ReportVisibilityConditions();
    ReportVisibilityConditions().clear();
    EXPECT_TRUE(npc.IsVisibleCb());
    ReportVisibilityConditions().insert("TEcoNPCStrategyForm", [] { return false; });
    EXPECT_FALSE(npc.IsVisibleCb());
    ReportVisibilityConditions() = saved;
    ReportChildListProviders().insert("TCombinedReportForm", [](QStringList& l) { l << "Summary"; });
    QStringList children;
    reports.Entry(27).ChildRepCb(children);
    EXPECT_EQ(children, QStringList{"Summary"});
    ReportChildListProviders().clear();
    // The ribbon's report buttons open their reports through the report windows' factory.
    EXPECT_TRUE(bool(MainFormServices().OpenReport));
    // Alternatives calculate with the program's calculation run.
    EXPECT_TRUE(test::MakesProgramCalculationRun());
    {
        TKVMain alt;
        ASSERT_TRUE(bool(alt.FCalculationClass));
    }
    // The unknown-data-fields list has its window.
    ASSERT_TRUE(bool(OnShowUnknownDataFieldsList));
    QString shown;
    test::DriveModal([&](QWidget* w) {
        auto* form = qobject_cast<TUnknownDataFieldsListForm*>(w);
        ASSERT_NE(form, nullptr);
        shown = form->windowTitle() + "|" + form->Text();
        form->reject();
    });
    OnShowUnknownDataFieldsList("Unknown data fields", {"TFuels.Colour2", "TSitedata.Height"});
    EXPECT_EQ(shown, "Unknown data fields|TFuels.Colour2\nTSitedata.Height");
    // The external conditions know the module: in the operation module the planning
    // period's start must lie before its end.
    ASSERT_TRUE(bool(ExtCondServices().OperationModuleSelected));
    ASSERT_TRUE(bool(ExtCondServices().InvestOrBudgetModuleSelected));
    FForm = std::make_unique<TKXMainForm>();
    FForm->show();
    // The windows that place themselves over the main window (previews, status, messages)
    // find it.
    EXPECT_EQ(MainForm(), FForm.get());
    auto* ext = dynamic_cast<TExtCond*>(KVMainList().Items(0)->GetDataLevel0(200));
    ASSERT_NE(ext, nullptr);
    ext->SetCalcEnd(ext->GetCalcStart());
    TProjectID* pid = GetProjectIDCalc()->GetData();
    pid->SetDesignModuleSelected(true);
    EXPECT_EQ(ext->GetStatus(), stOk);
    pid->SetOperationModuleSelected(true);
    EXPECT_EQ(ext->GetStatus(), stError);
    // The end of the program clears what the start-up registered.
    FForm.reset();
    EXPECT_EQ(MainForm(), nullptr);
    FStartup.reset();
    EXPECT_EQ(RepFormDataRegister().Count(), 0);
    EXPECT_FALSE(bool(OnShowUnknownDataFieldsList));
}

TEST_F(MainWindowStart, FirstShowingBuildsTheNewProjectAndTheSettings)
{
    TKXMainForm& form = Start({});
    EXPECT_EQ(GetMainWindowIntf(), static_cast<IKVDataUIHandler*>(&form));
    ASSERT_EQ(KVMainList().Count(), 1);
    TKVMain* first = KVMainList().Items(0);
    EXPECT_EQ(CurrentKVMain(), first);
    EXPECT_EQ(first->GetAltName(), "Reference");
    EXPECT_EQ(form.DataFormsPages()->tabText(0), "Reference");
    EXPECT_EQ(static_cast<QToolButton*>(form.DataFormsPages()->cornerWidget(Qt::TopRightCorner))->text(), "+");
    ASSERT_NE(SiteNode(), nullptr);
    EXPECT_EQ(SiteNode()->GetName(), "Site 1");
    // The data main window shows the categories the interface shows (the project
    // identification and the operation strategy are left to the ribbon).
    int visibleRoots = 0;
    for (int32_t i = 0; i < first->Root().Count(); ++i)
        if (!first->Root().Items(i).BaseData() || first->Root().Items(i).BaseData()->IsVisible()) ++visibleRoots;
    EXPECT_GT(visibleRoots, 5);
    EXPECT_EQ(form.DataFormOf(first)->DataTree()->model()->rowCount(), visibleRoots);
    EXPECT_EQ(form.DataFormOf(first)->metaObject()->className(), QByteArray("kx::TKXDataMainForm"));
    EXPECT_FALSE(first->DataChanged());
    EXPECT_TRUE(form.CurrentFile().isEmpty());
    EXPECT_EQ(form.ReportZoom(), "100");
    EXPECT_TRUE(form.AppMainHeader().startsWith("Kalorimax 5."));
    // The new user interface: ribbon without the "Dev" tab, no old menu bars, no status bar.
    EXPECT_TRUE(form.Ribbon()->isVisible());
    EXPECT_FALSE(form.Ribbon()->IsTabVisible("Dev"));
    EXPECT_FALSE(form.menuBar()->isVisible());
    EXPECT_FALSE(form.statusBar()->isVisible());
    EXPECT_TRUE(form.findChild<QToolButton*>("barbtnModifyFiles")->isHidden());
    EXPECT_TRUE(form.findChild<QToolButton*>("btTeamViewer")->isHidden());
    EXPECT_FALSE(form.findChild<QToolButton*>("PrintButton")->isEnabled());
    // The languages: the built-in English texts, listed in the menu and the ribbon.
    ASSERT_EQ(form.LanguageMenu()->actions().size(), 1);
    EXPECT_EQ(form.SelLangNdx(), 0);
    // Registry values written when missing.
    TQELVerReg* reg = QELVerReg();
    EXPECT_EQ(reg->AXReadString("Kalorimax", "TeamViewerQuickSupport", "", false), "TeamViewerQS.exe");
    EXPECT_EQ(reg->AXReadString("UI", "KXSkinID", "", false), "Default");
    EXPECT_EQ(reg->AXReadString("UI", "V5SiteLink", "", false), "KxENV5");
    EXPECT_TRUE(reg->AXKeyExists("OnlineData", "UseDevelopmentAPI"));
    EXPECT_TRUE(reg->AXKeyExists("Experimental", "TSAllowCopyFromRef"));
    EXPECT_TRUE(reg->AXKeyExists("ReportMemoryLeaksOnShutdown", "Kalorimax"));
    EXPECT_TRUE(reg->AXKeyExists("ReportMemoryLeaksOnShutdown", "Kalorimax.LogFileName"));
    EXPECT_FALSE(FStartup->ReportMemoryLeaksOnShutdown());
    EXPECT_EQ(reg->AXReadString("Locales", "ActiveLanguageName", "", false), "English");
    QStringList languages;
    reg->ReadStringList("RegisteredLanguages", languages);
    EXPECT_EQ(languages, QStringList{"English"});
    // The start-up message runs after the first showing: it opens the backstage.
    int opened = 0;
    MainFormServices().OpenBackstage = [&](TKXMainForm&) { ++opened; };
    QCoreApplication::sendPostedEvents(&form);
    EXPECT_EQ(opened, 1);
}

// The ribbon says how the project calculates: a new project with the mixed-integer
// solver, also after the method button's command changed otherwise (its hint, its
// state) and in a collapsed group's menu, which shows the command's caption; unticking
// "Use MILP Solver" shows the priority path, a new project the solver again.
TEST_F(MainWindowStart, TheRibbonShowsTheCalculationMethodInUse)
{
    TKXMainForm& form = Start({});
    auto* method = form.findChild<QToolButton*>("bbCalcMethod");
    QAction* use = form.Ribbon()->Action("bbCheckUseMilp");
    ASSERT_NE(method, nullptr);
    ASSERT_NE(use, nullptr);
    const auto expectShown = [&](bool Milp) {
        const char* caption = Milp ? "MILP" : "Analytic";
        EXPECT_EQ(method->defaultAction()->text(), caption);
        EXPECT_EQ(method->text(), caption);
        EXPECT_EQ(use->isChecked(), Milp);
        method->defaultAction()->setToolTip(QStringLiteral("Calculation method (%1)").arg(caption));
        EXPECT_EQ(method->text(), caption) << "after the command changed";
    };
    ASSERT_TRUE(GetProjectIDCalc()->GetData()->UseMilpSolver());
    expectShown(true);
    use->trigger();
    EXPECT_FALSE(GetProjectIDCalc()->GetData()->UseMilpSolver());
    expectShown(false);
    test::DriveModal([](QWidget* Box) { test::ClickButton(Box, QStringLiteral("No")); });
    ASSERT_TRUE(form.CloseBtnClick());
    EXPECT_TRUE(GetProjectIDCalc()->GetData()->UseMilpSolver());
    expectShown(true);
}

TEST_F(MainWindowStart, SwitchesChangeTheWindow)
{
    // "OldUI" written in capitals after a slash is the switch written in lower case after a minus.
    for (const QStringList& args : {QStringList{"/OLDUI"}, QStringList{"-oldui"}}) {
        TKXMainForm& form = Start(args);
        EXPECT_FALSE(form.Ribbon()->isVisible()) << args.join(' ').toStdString();
        EXPECT_TRUE(form.menuBar()->isVisible()) << args.join(' ').toStdString();
        FForm.reset();
        FStartup.reset();
    }
    // A first argument that is the switch "Test" is a switch, not a project to open.
    TKXMainForm& form = Start({"-Test", "-DevRibbon", "-NoStartFormCMD"});
    EXPECT_TRUE(form.CurrentFile().isEmpty());
    EXPECT_TRUE(form.statusBar()->isVisible());
    EXPECT_FALSE(form.findChild<QToolButton*>("barbtnModifyFiles")->isHidden());
    EXPECT_TRUE(form.Ribbon()->IsTabVisible("Dev"));
    EXPECT_TRUE(form.windowTitle().contains(" beta: "));
    form.Ribbon()->setCurrentIndex(form.Ribbon()->count() - 1);
    QCoreApplication::sendPostedEvents(&form);
    EXPECT_EQ(form.Ribbon()->ActiveTabCaption(), "Project Setup");
}

// A report's window has no parent; the main window closed while one is open still ends
// the program, and the report's window goes with it.
TEST_F(MainWindowStart, ClosingTheMainWindowEndsTheProgramWithItsReportWindows)
{
    StartUnits({"/NoStartFormCMD"});
    QWidget report;
    report.setWindowTitle("Production, graphic");
    bool stuck = false;
    // Once the window's message loop runs (its first showing processes events itself).
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QThread::currentThread()->loopLevel() == 0) return;
        closer.stop();
        report.show();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<TKXMainForm*>(w)) main->close();
    });
    closer.start(50);
    // Without an end the report's window is closed, so that the loop ends for the test; the
    // bound only detects the hang (a loaded machine may take seconds to close the window).
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        stuck = true;
        report.close();
    });
    guard.start(kx::test::WaitLimitMs);
    EXPECT_EQ(RunMainWindow(*FStartup), 0);
    EXPECT_FALSE(stuck) << "the program went on after its main window was closed";
    EXPECT_FALSE(report.isVisible());
}

// A close that comes while a command waits below on the stack (its status repainted,
// its calculation running) leaves the project to that command and closes after it.
TEST_F(MainWindowStart, ACloseWhileACommandWaitsComesAfterTheCommand)
{
    TKXMainForm& form = Start({"/NoStartFormCMD"});
    ASSERT_NE(SiteNode(), nullptr);
    {
        TWaitingCodeScope waiting;
        EXPECT_FALSE(form.close());
        ProcessEventsWhileWaiting();
        EXPECT_TRUE(form.isVisible());
        EXPECT_NE(SiteNode(), nullptr) << "the project was freed under the waiting command";
    }
    for (int i = 0; i < 100 && form.isVisible(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    EXPECT_FALSE(form.isVisible()) << "the close was lost";
}

TEST_F(MainWindowStart, ProjectOnTheCommandLineIsOpenedAndResetsTheReportSetup)
{
    Start({});
    KVMainList().Items(0)->SetName(SiteNode(), "Boiler house", false, false, true);
    const QString file = SaveFixtureProject("plan.kxpx");
    FForm.reset();
    FStartup.reset();

    ReportSetupConfig().FuelIndex = 7;
    ReportSetupConfig().ShowIRRFlag = false;
    TKXMainForm& form = Start({file});
    EXPECT_EQ(form.CurrentFile(), file);
    EXPECT_EQ(KXAppContext().CurrentFile(), file);
    ASSERT_NE(SiteNode(), nullptr);
    EXPECT_EQ(SiteNode()->GetName(), "Boiler house");
    EXPECT_TRUE(form.windowTitle().endsWith("  -  plan")) << form.windowTitle().toStdString();
    // Every load starts the report options anew.
    ReportSetupConfig().FuelIndex = 3;
    ReportSetupConfig().ShowIRRFlag = false;
    ASSERT_TRUE(form.LoadProject(file, false));
    EXPECT_EQ(ReportSetupConfig().FuelIndex, 0);
    EXPECT_TRUE(ReportSetupConfig().ShowIRRFlag);

    // A project named on the command line that does not exist is not opened, silently.
    FForm.reset();
    FStartup.reset();
    TKXMainForm& again = Start({FDir + "/missing.kxpx"});
    EXPECT_TRUE(again.CurrentFile().isEmpty());
    EXPECT_EQ(SiteNode()->GetName(), "Site 1");
}

TEST_F(MainWindowStart, CommandFileRuns)
{
    // A missing command file: "XML file not found", the window stays without a project.
    QString message;
    test::DriveModal([&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) message += l->text();
        test::ClickButton(w, "OK");
    });
    TKXMainForm& form = Start({"-XMLMod", FDir + "/missing.xml", "FromMenu"});
    EXPECT_TRUE(message.contains("XML file not found")) << message.toStdString();
    EXPECT_TRUE(form.CurrentFile().isEmpty());
    EXPECT_FALSE(form.ClosedDuringShow());
    FForm.reset();
    FStartup.reset();

    // With the file: the job runs with its mode word and no project is opened from argument 1.
    const QString xml = FDir + "/job.xml";
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<Job/>");
    f.close();
    QStringList runs;
    StartUnits({"-XMLMod", xml, "FromMenu"});
    // The start-up fills the runs of command files; a stand-in records this one.
    EXPECT_TRUE(MainFormServices().RunXMLCommandFile);
    MainFormServices().RunXMLCommandFile = [&](TKXMainForm&, const QString& File, const QString& Mode) {
        runs << File + "|" + Mode;
    };
    FForm = std::make_unique<TKXMainForm>();
    FForm->show();
    TKXMainForm& job = *FForm;
    EXPECT_EQ(runs, QStringList{xml + "|FromMenu"});
    EXPECT_TRUE(job.CurrentFile().isEmpty());
    EXPECT_EQ(SiteNode()->GetName(), "Site 1");
}

TEST_F(MainWindowStart, AutoBackupIsOfferedAtANormalStartThatAPersonSeesOnly)
{
    Start({});
    KVMainList().Items(0)->SetName(SiteNode(), "Saved site", false, false, true);
    const QString folder = QELVerReg()->AXFiledataRoot();
    const QString backup = folder + "backup424242.kxpx";
    const QString lock = folder + "backup424242.lock";
    auto leaveBackup = [&] {
        KVMainList().Save(backup, false);
        QFile txt(folder + "backup424242.txt");
        ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
        txt.write("/plans/Old plant.kxpx\r\n");
        QFile held(lock);
        ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    };
    leaveBackup();
    FForm.reset();
    FStartup.reset();

    // A start with "Test" neither offers nor deletes it, nor does a start that no person
    // sees (a benchmark's, an offscreen executable's): nobody could answer the question.
    {
        test::TNoModalGuard noQuestion;
        Start({"-Test"});
    }
    EXPECT_TRUE(QFileInfo::exists(backup));
    FForm.reset();
    FStartup.reset();
    {
        test::TNoModalGuard noQuestion;
        qApp->setProperty(NoDisplayProperty, true);
        Start({});
        qApp->setProperty(NoDisplayProperty, false);
    }
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_EQ(SiteNode()->GetName(), "Site 1");
    FForm.reset();
    FStartup.reset();

    // No: the backup is deleted, with its text and lock files.
    test::DriveModal([](QWidget* w) { test::ClickButton(w, "No"); });
    Start({});
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_FALSE(QFileInfo::exists(folder + "backup424242.txt"));
    EXPECT_FALSE(QFileInfo::exists(lock));
    EXPECT_EQ(SiteNode()->GetName(), "Site 1");
    KVMainList().Items(0)->SetName(SiteNode(), "Saved site", false, false, true);
    leaveBackup();
    FForm.reset();
    FStartup.reset();

    // Yes: it opens as an unnamed project whose caption names the project it came from.
    QString question;
    test::DriveModal([&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) question += l->text();
        test::ClickButton(w, "Yes");
    });
    TKXMainForm& form = Start({});
    EXPECT_TRUE(question.contains("Kalorimax has found an auto-saved project that was not closed properly. Do you "
                                  "want to load it?"))
        << question.toStdString();
    EXPECT_EQ(SiteNode()->GetName(), "Saved site");
    EXPECT_TRUE(form.CurrentFile().isEmpty());
    EXPECT_EQ(form.BackupOrigFilename(), "/plans/Old plant.kxpx");
    EXPECT_TRUE(form.windowTitle().contains("  BACKUP of  -  Old plant")) << form.windowTitle().toStdString();
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_FALSE(QFileInfo::exists(backup + "tmp"));
    EXPECT_FALSE(QFileInfo::exists(lock));
}

// --- test calculations -------------------------------------------------------------------

class TestCalculationRun : public MainWindowStart {
protected:
    // A saved new project in a folder of its own.
    QString MakeFixture()
    {
        Start({});
        // A new project calculates with the mixed-integer solver; the fixture is analytic so
        // that its run needs no solver program.
        GetProjectIDCalc()->GetData()->SetUseMilpSolver(false);
        const QString file = SaveFixtureProject("Quant plan.kxpx");
        FForm.reset();
        FStartup.reset();
        return file;
    }
    static QString ReadText(const QString& Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(TestCalculationRun, TestCalcWritesResultsAndBaseAndEnds)
{
    const QString project = MakeFixture();
    QDir(FDir).mkpath("Results");
    QFile stale(FDir + "/Results/old.txt");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    SetCommandLine(QStringList{"prog", "-TestCalc", project});
    FStartup = std::make_unique<TStartup>([](const QString&) {});
    StartProgramUnits(*FStartup, true);
    test::InstallFakeProgramBridge();
    int code = -1;
    {
        test::TNoModalGuard unattended;
        code = FStartup->Run(&RunMainWindow);
    }
    EXPECT_EQ(code, 0);
    EXPECT_GT(test::FakeProgramBridgeSolves(), 0);
    EXPECT_FALSE(QFileInfo::exists(FDir + "/Results/old.txt"));  // the folder is emptied first
    const QString result = FDir + "/Results/QuantTestResult.txt";
    ASSERT_TRUE(QFileInfo::exists(result));
    const QString xml = ReadText(result);
    EXPECT_TRUE(xml.contains("<FileName>Quant plan.kxpx</FileName>")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("KalorimaxVersion"));
    EXPECT_FALSE(xml.contains("DataIsModified")) << xml.toStdString();
    EXPECT_TRUE(ReadText(FDir + "/Results/BottomLine.txt").startsWith("FileName:    Quant plan.kxpx\r\n\r\nBottomline: "));
    // The first run makes the base; a later run does not overwrite it.
    EXPECT_EQ(ReadText(FDir + "/Base/QuantTestResult.txt"), xml);
    QFile base(FDir + "/Base/QuantTestResult.txt");
    ASSERT_TRUE(base.open(QIODevice::WriteOnly));
    base.write("kept");
    base.close();
    FStartup.reset();
    FStartup = std::make_unique<TStartup>([](const QString&) {});
    StartProgramUnits(*FStartup, true);
    test::InstallFakeProgramBridge();
    EXPECT_EQ(FStartup->Run(&RunMainWindow), 0);
    EXPECT_EQ(ReadText(FDir + "/Base/QuantTestResult.txt"), "kept");
}

TEST_F(TestCalculationRun, TestCalcConvertsTheLoadedAlternativeOnce)
{
    Start({});
    GetProjectIDCalc()->GetData()->SetUseMilpSolver(false);
    TKVMain& ref = *KVMainList().Items(0);
    auto& sales = examples::NewItem<TEconomyData>(ref, examples::Node(ref, 800).SubData().Items(0), 0, "TEconomyData",
                                                  QStringLiteral("Sales"));
    sales.SetPaymentType(ptPayment);
    sales.SetPaymentSelectFormular(QStringLiteral("2*month(3)"));
    FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
    ASSERT_EQ(KVMainList().Count(), 2);
    // Saved by an older version, whose steps rewrite the formula.
    const QString running = QELVerReg()->ExefileVersion();
    QELVerReg()->OverrideExefileVersion(QStringLiteral("4.4.300"));
    const QString project = SaveFixtureProject("Two alternatives.kxpx");
    QELVerReg()->OverrideExefileVersion(running);
    FForm.reset();
    FStartup.reset();

    SetCommandLine(QStringList{"prog", "-TestCalc", project});
    FStartup = std::make_unique<TStartup>([](const QString&) {});
    StartProgramUnits(*FStartup, true);
    test::InstallFakeProgramBridge();
    // The steps are not written to run twice on the same data: each alternative the run
    // loads (the test calculation reads the reference only) is converted once.
    QList<TKVMain*> converted;
    QString formula;
    const auto real = NeighbourServices().ConvertProjectVersion;
    ASSERT_TRUE(real);
    NeighbourServices().ConvertProjectVersion = [&converted, &formula, real](TKVSubData* Node, bool FinalPass) {
        if (!Node && !FinalPass) converted << CurrentKVMain();
        real(Node, FinalPass);
        TKVMain& alt = *KVMainList().Items(0);
        TKVSubData& revenues = examples::Node(alt, 800).SubData().Items(0);
        if (revenues.SubData().Count() > 0)
            formula = static_cast<TEconomyData*>(revenues.SubData().Items(0).BaseData())->PaymentSelectFormular();
    };
    int code = -1;
    {
        test::TNoModalGuard unattended;
        code = FStartup->Run(&RunMainWindow);
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(converted.size(), 1);
    EXPECT_EQ(formula, QStringLiteral("2*IfMonth(3)"));
}

TEST_F(TestCalculationRun, QuantTestWritesTheXmlBesideTheProject)
{
    const QString project = MakeFixture();
    SetCommandLine(QStringList{"prog", "-QuantTest", project});
    FStartup = std::make_unique<TStartup>([](const QString&) {});
    StartProgramUnits(*FStartup, true);
    test::InstallFakeProgramBridge();
    EXPECT_EQ(FStartup->Run(&RunMainWindow), 0);
    const QString xml = FDir + "/QuantTestResult.xml";
    QProcess lint;
    lint.start("xmllint", {"--noout", xml});
    ASSERT_TRUE(lint.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(lint.exitCode(), 0);
    const QString text = ReadText(xml);
    EXPECT_TRUE(text.contains("<KalorimaxVersion>")) << text.toStdString();
    EXPECT_TRUE(text.contains("<CalcDuration> ")) << text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(FDir + "/BottomLine.txt"));
    EXPECT_FALSE(QFileInfo::exists(FDir + "/Results"));
}

TEST_F(TestCalculationRun, MissingProjectFailsWithExitCodeOne)
{
    SetCommandLine(QStringList{"prog", "-TestCalc", FDir + "/none.kxpx"});
    FStartup = std::make_unique<TStartup>([](const QString&) {});
    StartProgramUnits(*FStartup, true);
    test::InstallFakeProgramBridge();
    EXPECT_EQ(FStartup->Run(&RunMainWindow), 1);
    EXPECT_FALSE(QFileInfo::exists(FDir + "/Results/QuantTestResult.txt"));
}

// The executable itself, without any display: the test calculation runs offscreen over
// the real engine data bridge, ends with 0 and writes the result file of a calculated
// project.
TEST_F(TestCalculationRun, TheProgramRunsATestCalculationWithoutADisplay)
{
    const QString project = MakeFixture();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    test::StartProgramWithoutDisplay(p, {"-TestCalc", project}, FDir + "/program-settings.kxreg");
    ASSERT_TRUE(p.waitForFinished(test::WaitLimitMs));
    const QString out = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    const QString xml = ReadText(FDir + "/Results/QuantTestResult.txt");
    EXPECT_TRUE(xml.contains("<FileName>Quant plan.kxpx</FileName>")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("<DataIsModified/>")) << xml.toStdString();
    EXPECT_TRUE(QFileInfo::exists(FDir + "/Results/BottomLine.txt"));
}

}  // namespace
}  // namespace kx
