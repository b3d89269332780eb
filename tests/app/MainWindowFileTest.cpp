#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/BarItemHelpers.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "overviews/ui/OverviewsUiRegister.h"
#include "app/ui/ProgramEntry.h"
#include "app/ui/ReportsRibbon.h"
#include "document/KVBaseData.h"
#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "examples/PlantBuilding.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondWeather.h"
#include "tests/app/MainWindowFilesFixture.h"

#include "app/ui/BarItemHelpers.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace kx {
namespace {

// The title the window manager shows: on Linux Qt appends " \u2014 " and the application's
// display name to a window's title unless the title ends with it already.
QString ShownTitle(const QWidget& W)
{
    const QString name = QGuiApplication::applicationDisplayName();
    const QString title = W.windowTitle();
    return name.isEmpty() || title.endsWith(name) ? title : title + QStringLiteral(" \u2014 ") + name;
}

TEST_F(MainWindowFiles, OpenChangeSaveCloseAndReopenWithTheLockHeld)
{
    const QString file = Fixture("plant.kxpx", "Boiler house");
    TKXMainForm& form = *FForm;
    EXPECT_TRUE(form.CurrentFile().isEmpty());
    EXPECT_EQ(Site()->GetName(), "Site 1");

    // Open through the open command's dialog.
    FChoose = file;
    form.LoadBtnClick();
    EXPECT_TRUE(FLaunches.isEmpty());
    ASSERT_EQ(form.CurrentFile(), file);
    EXPECT_EQ(Site()->GetName(), "Boiler house");
    EXPECT_TRUE(form.ProjectLock().Held());
    EXPECT_FALSE(OutsideCanLock(file));
    EXPECT_EQ(form.MRUProjects().value(0), QFileInfo(file).absoluteFilePath());
    const QString header = form.AppMainHeader();
    EXPECT_EQ(form.windowTitle(), header + "  -  plant");

    // Change: the caption says so until the save.
    RenameSite("Heat plant");
    EXPECT_TRUE(form.DataChanged());
    form.SetMainCaption();
    EXPECT_EQ(form.windowTitle(), header + "  -  plant (Modified)");
    // Shown once: nothing of Qt's own is added to it.
    EXPECT_EQ(ShownTitle(form), header + "  -  plant (Modified)");
    EXPECT_EQ(form.ApplicationTitle(), "plant - " + header);
    FOffered.clear();
    EXPECT_TRUE(form.SaveProject(false));
    EXPECT_TRUE(FOffered.isEmpty());  // a named project is saved without a dialog
    EXPECT_EQ(form.windowTitle(), header + "  -  plant");
    EXPECT_FALSE(form.DataChanged());
    // The save replaced the file; the lock is on the new one.
    EXPECT_FALSE(OutsideCanLock(file));

    // Close: a new project with one site; the file is free again.
    EXPECT_TRUE(form.CloseBtnClick());
    EXPECT_TRUE(form.CurrentFile().isEmpty());
    EXPECT_EQ(Site()->GetName(), "Site 1");
    EXPECT_FALSE(form.ProjectLock().Held());
    EXPECT_TRUE(OutsideCanLock(file));
    EXPECT_EQ(form.windowTitle(), header);

    // Reopen from the recent files: the change was stored.
    form.LoadRecentFile(file);
    EXPECT_EQ(Site()->GetName(), "Heat plant");
    EXPECT_FALSE(OutsideCanLock(file));
    // The same file again is not tested against its own lock.
    {
        test::TNoModalGuard noQuestion;
        EXPECT_TRUE(form.LoadProject(file, false));
    }
    EXPECT_TRUE(form.ProjectLock().Held());
}

TEST_F(MainWindowFiles, AnOlderContainerIsSavedBesideItWithAnX)
{
    const QString old = Fixture("old.kxp", "Old site");
    const QByteArray oldBytes = [&] {
        QFile f(old);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_TRUE(FForm->LoadProject(old, false));
    // Save as offers the new container's name.
    FOffered.clear();
    EXPECT_FALSE(FForm->SaveProject(true));
    ASSERT_EQ(FOffered.size(), 1);
    EXPECT_TRUE(FOffered[0].endsWith("/old.kxpx")) << FOffered[0].toStdString();
    EXPECT_EQ(FForm->CurrentFile(), old);  // cancelled: nothing changed
    // Save writes "old.kxpx" and leaves the old file alone.
    EXPECT_TRUE(FForm->SaveProject(false));
    EXPECT_EQ(FForm->CurrentFile(), old + "x");
    EXPECT_TRUE(QFileInfo(old + "x").isFile());
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), oldBytes);
    EXPECT_TRUE(OutsideCanLock(old));
    EXPECT_FALSE(OutsideCanLock(old + "x"));
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(old + "x", false));
    EXPECT_EQ(Site()->GetName(), "Old site");
}

TEST_F(MainWindowFiles, AFileHeldElsewhereOpensReadOnlyOrNotAtAll)
{
    const QString first = Fixture("first.kxpx", "First");
    const QString held = Fixture("held.kxpx", "Held");
    ASSERT_TRUE(FForm->LoadProject(first, false));
    TProjectFileLock other;  // another program has the file open
    ASSERT_TRUE(other.Hold(held));

    // No: the open project stays.
    QString question;
    test::DriveModal([&](QWidget* w) {
        question = ModalText(w);
        test::ClickButton(w, "No");
    });
    EXPECT_FALSE(FForm->LoadProject(held, false));
    EXPECT_TRUE(question.contains("The Project file: \"" + held + "\" \nis either used by another user or it is write "
                                  "protected.\nDo you want to open the project in Read Only mode ?"))
        << question.toStdString();
    EXPECT_EQ(FForm->CurrentFile(), first);
    EXPECT_EQ(Site()->GetName(), "First");
    EXPECT_FALSE(OutsideCanLock(first));

    // Yes: read-only, without a lock of its own.
    test::DriveModal([](QWidget* w) { test::ClickButton(w, "Yes"); });
    ASSERT_TRUE(FForm->LoadProject(held, false));
    EXPECT_EQ(Site()->GetName(), "Held");
    EXPECT_TRUE(FForm->FileReadOnly());
    EXPECT_FALSE(FForm->ProjectLock().Held());
    EXPECT_TRUE(OutsideCanLock(first));
    EXPECT_TRUE(FForm->windowTitle().endsWith("  -  held  (READ ONLY MODE)")) << FForm->windowTitle().toStdString();

    // Saving asks for a new name; a cancelled dialog keeps everything.
    FOffered.clear();
    EXPECT_FALSE(FForm->SaveProject(false));
    EXPECT_EQ(FOffered.size(), 1);
    EXPECT_EQ(FForm->CurrentFile(), held);
    EXPECT_TRUE(FForm->FileReadOnly());
    FChoose = FDir + "/copy.kxpx";
    EXPECT_TRUE(FForm->SaveProject(false));
    EXPECT_EQ(FForm->CurrentFile(), FChoose);
    EXPECT_FALSE(FForm->FileReadOnly());
    EXPECT_FALSE(OutsideCanLock(FChoose));
}

TEST_F(MainWindowFiles, CloseQuestionKeepsTheProjectUnlessSavedOrDiscarded)
{
    RenameSite("Unsaved");
    ASSERT_TRUE(FForm->DataChanged());
    const char* const question = "You have unsaved data. Do you wish to save before you close the project?";
    struct TCloseAnswer {
        const char* Button;
        bool Closed;
    };
    // Yes on an unnamed project whose save dialog is cancelled keeps it too.
    for (const TCloseAnswer& a : {TCloseAnswer{"Cancel", false}, TCloseAnswer{"Yes", false}, TCloseAnswer{"No", true}}) {
        QString asked;
        test::DriveModal([&](QWidget* w) {
            asked = ModalText(w);
            test::ClickButton(w, a.Button);
        });
        EXPECT_EQ(FForm->CloseBtnClick(), a.Closed) << a.Button;
        EXPECT_TRUE(asked.contains(question)) << asked.toStdString();
        EXPECT_EQ(Site()->GetName(), a.Closed ? "Site 1" : "Unsaved") << a.Button;
    }
    EXPECT_FALSE(FForm->DataChanged());

    // Yes with a name chosen saves, then closes.
    RenameSite("Kept");
    FChoose = FDir + "/kept.kxpx";
    test::DriveModal([](QWidget* w) { test::ClickButton(w, "Yes"); });
    EXPECT_TRUE(FForm->CloseBtnClick());
    EXPECT_TRUE(OutsideCanLock(FChoose));
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    EXPECT_EQ(Site()->GetName(), "Kept");
}

TEST_F(MainWindowFiles, FurtherInstancesGetTheFileOrTheNewProjectSwitches)
{
    const QString a = Fixture("a.kxpx", "A");
    const QString b = Fixture("b.kxpx", "B");
    // An empty, unchanged project: the file opens here, "New" stays here.
    FForm->fileNewBarButtonClick();
    EXPECT_TRUE(FLaunches.isEmpty());
    FChoose = a;
    FForm->LoadBtnClick();
    ASSERT_EQ(FForm->CurrentFile(), a);
    EXPECT_TRUE(FLaunches.isEmpty());

    // With a project file open, everything else goes to a further instance.
    const bool newUI = Settings()->NewUICMD;
    FChoose = b;
    FForm->LoadBtnClick();
    FForm->LoadRecentFile(b);
    FForm->fileNewBarButtonClick();
    ASSERT_EQ(FLaunches.size(), 3);
    EXPECT_EQ(FLaunches[0], QStringList{b});
    EXPECT_EQ(FLaunches[1], newUI ? QStringList{b} : QStringList({b, "/oldUI"}));
    EXPECT_EQ(FLaunches[2], newUI ? QStringList({"/NoStartFormCMD", "/NewUI"}) : QStringList{"/NoStartFormCMD"});
    EXPECT_EQ(FForm->CurrentFile(), a);
    EXPECT_EQ(Site()->GetName(), "A");

    // A file that is not there is reported and launches nothing.
    FLaunches.clear();
    QString message;
    test::DriveModal([&](QWidget* w) {
        message = ModalText(w);
        test::ClickButton(w, "OK");
    });
    FForm->LoadRecentFile(FDir + "/gone.kxpx");
    EXPECT_TRUE(message.contains("File does not exist"));
    EXPECT_TRUE(FLaunches.isEmpty());

    // A command-file run opens in its own instance.
    KXAppContext().SetXMLModCMD(true);
    EXPECT_FALSE(FForm->DoOpenNewKXInstance());
    KXAppContext().SetXMLModCMD(false);
}

TEST_F(MainWindowFiles, FileCommandsSitOnTheRibbonAndTheQuickAccessBar)
{
    TKXRibbon* ribbon = FForm->Ribbon();
    for (const char* name : {"newBarButton", "acOpen", "acSave", "acSaveAs", "acClose"})
        EXPECT_NE(ribbon->Action(name), nullptr) << name;
    // "New" needs a project file or a change.
    EXPECT_FALSE(ribbon->Action("newBarButton")->isEnabled());
    RenameSite("Changed");
    FForm->SetMainCaption();
    EXPECT_TRUE(ribbon->Action("newBarButton")->isEnabled());
    // The save command of the ribbon asks for a name for an unnamed project.
    FChoose = FDir + "/ribbon.kxpx";
    ribbon->Action("acSave")->trigger();
    EXPECT_EQ(FForm->CurrentFile(), FChoose);
    // "Save as" has its key also where the desktop gives none.
    EXPECT_TRUE(ribbon->Action("acSaveAs")->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+S"))));
    FChoose = FDir + "/keyed.kxpx";
    QApplication::setActiveWindow(FForm.get());
    FForm->setFocus();
    QTest::keyClick(FForm.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(FForm->CurrentFile(), FChoose);

    // The quick-access bar is stored when the window goes and read at the next load: the
    // stored links are added after the window's own.
    ribbon->QuickAccessBar()->clear();
    ribbon->QuickAccessBar()->addAction(ribbon->Action("acClose"));
    ribbon->QuickAccessBar()->addAction(ribbon->Action("acOpen"));
    FForm.reset();
    EXPECT_EQ(QuickAccessLines("QuickAccess.ini", QString()), QStringList({"acClose,-1", "acOpen,-1"}));
    FForm = std::make_unique<TKXMainForm>();
    FForm->show();
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    QStringList names;
    for (QAction* a : FForm->Ribbon()->QuickAccessBar()->actions()) names << a->objectName();
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.front(), "acSave");
    EXPECT_EQ(names.mid(names.size() - 2), QStringList({"acClose", "acOpen"}));
    EXPECT_EQ(names.count("acClose"), 1);
}

TEST_F(MainWindowFiles, NamesThatAreFormulaSymbolsAreRefusedWhileCheckingIsOn)
{
    TKVMain& alt = *KVMainList().Items(0);
    // A plant item may not take the name of a formula function while checking is on.
    QString message;
    test::DriveModal([&](QWidget* w) {
        message = ModalText(w);
        test::ClickButton(w, "OK");
    });
    EXPECT_FALSE(alt.SetName(Site(), "Sin", false, false, true));
    EXPECT_TRUE(message.contains("Duplicate identifier: Sin")) << message.toStdString();
    EXPECT_EQ(Site()->GetName(), "Site 1");
    // The same name in other letter case is never tested; economy items are not tested.
    {
        test::TNoModalGuard noQuestion;
        EXPECT_TRUE(FForm->TestNameOK("SITE 1", Site(), true));
        EXPECT_TRUE(FForm->TestNameOK("Sin", alt.SubDataById(800), true));
        EXPECT_TRUE(FForm->TestNameOK("Boiler house", Site(), true));
    }
    // With the automatic check off the name is taken.
    Settings()->AutoCalc = false;
    {
        test::TNoModalGuard noQuestion;
        EXPECT_TRUE(alt.SetName(Site(), "Sin", false, false, true));
    }
    EXPECT_EQ(Site()->GetName(), "Sin");
    Settings()->AutoCalc = true;
}

// A series may be named as its own symbol in other letters ("wiz" for WIZ): both stand for
// the same item. Another item may not take that name.
TEST_F(MainWindowFiles, ASeriesMayBeNamedAsItsOwnSymbol)
{
    TKVMain& alt = *KVMainList().Items(0);
    TExtCondWeather& series =
        examples::AddHourlySeries(alt, EncodeDate(2025, 1, 1), "New Time series", "WIZ", "MW", {1, 2, 3});
    TKVSubData* node = alt.GetSubData(&series);
    ASSERT_TRUE(node);
    {
        test::TNoModalGuard noQuestion;
        EXPECT_TRUE(alt.SetName(node, "wiz", false, false, true));
    }
    EXPECT_EQ(node->GetName(), "wiz");
    // A clash with a symbol goes to the event log, without a box.
    {
        test::TNoModalGuard noQuestion;
        EXPECT_FALSE(alt.SetName(Site(), "Wiz", false, false, true));
    }
    EXPECT_EQ(Site()->GetName(), "Site 1");
}

TEST_F(MainWindowFiles, StateButtonsFollowTheListsInTheBottomRightCorner)
{
    TKVMain& alt = *KVMainList().Items(0);
    auto* error = FForm->findChild<QToolButton*>("btBRError");
    auto* warning = FForm->findChild<QToolButton*>("btBRWarnings");
    auto* row = FForm->findChild<QWidget*>("panBottomRowButtons");
    auto* box = FForm->findChild<QWidget*>("cxGroupBox1");
    auto* status = FForm->findChild<QWidget*>("panStatus");
    ASSERT_TRUE(error && warning && row && box && status);
    QAction* warnings = FForm->Ribbon()->Action("bbtnWarning");
    FForm->UpdateErrButton();
    EXPECT_TRUE(warnings->isVisible() == false && warning->isHidden() && error->isHidden());
    // No list entries and no update: the row is not moved.
    const QPoint unmoved = row->pos();
    FForm->UpdateErrButton();
    EXPECT_EQ(row->pos(), unmoved);

    // Two items with one id: a warning.
    QList<TKVBaseData*> items;
    alt.GetBDList(items, false);
    TKVBaseData* first = nullptr;
    TKVBaseData* second = nullptr;
    for (TKVBaseData* bd : items) {
        if (bd->UniqueID() == 0) continue;
        if (!first) first = bd;
        else if (!second) second = bd;
    }
    ASSERT_TRUE(first && second);
    second->SetUniqueID(first->UniqueID());
    FForm->UpdateErrButton();
    EXPECT_TRUE(warnings->isVisible());
    EXPECT_FALSE(warning->isHidden());
    EXPECT_TRUE(error->isHidden());
    // In the corner, above the status row, which shows only while a status does.
    EXPECT_TRUE(status->isHidden());
    status->show();
    FForm->UpdateErrButton();
    const int m = 5 + status->height();
    EXPECT_EQ(row->x() + row->width(), box->width() - m);
    EXPECT_EQ(row->y() + row->height(), box->height() - m);
    status->hide();
    FForm->UpdateErrButton();
    EXPECT_EQ(row->y() + row->height(), box->height() - 5);

    // With the automatic check off the lists are not shown, whatever they hold.
    Settings()->AutoCalc = false;
    FForm->UpdateErrButton();
    EXPECT_FALSE(warnings->isVisible());
    EXPECT_TRUE(warning->isHidden());
    Settings()->AutoCalc = true;
}

TEST_F(MainWindowFiles, ReportButtonsFollowTheReportRegister)
{
    TKXRibbon& ribbon = *FForm->Ribbon();
    // Windows for the reports whose buttons the test clicks; a report without one
    // cannot open, so its button is disabled.
    struct TProbeReport : TKVBaseReportForm {};
    // (The operation income has its own window in the program.)
    for (const char* cls : {"TTimeSeriesResultForm"})
        RegisterReportFormClass(QLatin1String(cls), [] { return std::make_unique<TProbeReport>(); });
    TFinally unregister([] {
        for (const char* cls : {"TTimeSeriesResultForm"})
            UnregisterReportFormClass(QLatin1String(cls));
    });
    FForm->UpdateRibbonReports();
    const TReportsRibbon& reports = *FForm->ReportsRibbon();
    const auto& bound = reports.RibbonReportButtons();
    const qsizetype count = bound.size();
    FForm->UpdateRibbonReports();
    EXPECT_EQ(bound.size(), count);  // bound again, not twice
    QAction* cashAnnual = ribbon.Action("bbtCashAnnual");
    // The annual cash flow has its window: the button opens it (without one it falls back
    // to the operation income, below).
    EXPECT_EQ(reports.ReportButton(cashAnnual)->ReportID(), 10005);
    EXPECT_EQ(ribbon.Action("bbtProductionGraphic")->text(),
              RepFormDataRegister().GetRootNameByFormClass("TTimeSeriesResultForm"));
    EXPECT_EQ(ribbon.Action("bbtDurationCurves")->text(), "Duration Curves");
    EXPECT_TRUE(ribbon.Action("bbtProductionGraphic")->isEnabled());
    EXPECT_FALSE(ribbon.Action("bbtDurationCurves")->isEnabled());
    EXPECT_TRUE(cashAnnual->isEnabled());

    // A program without the annual cash flow and the environment reports.
    TRepFormDataRegister& reg = RepFormDataRegister();
    std::vector<TRepFormDataRegisterData> saved;
    for (int32_t i = 0; i < reg.Count(); ++i) saved.push_back(reg.Entry(i));
    reg.Clear();
    for (const TRepFormDataRegisterData& e : saved)
        if (e.RootBaseID != 10005 && e.RootBaseID != 892 && e.RootBaseID != 890 && e.RootBaseID != 900)
            reg.RegisterReportForm(e.FormClassName, e.RootNodeText, e.RootBaseID, e.ExpandType, e.IsVisibleCb,
                                   e.ChildRepCb, e.PrePeriodText);
    FForm->UpdateRibbonReports();
    EXPECT_EQ(reports.ReportButton(cashAnnual)->ReportID(), 10030);
    // The operation income belongs to the design and operation modules.
    EXPECT_FALSE(cashAnnual->isEnabled());
    TProjectID* pid = GetProjectIDCalc()->GetData();
    pid->SetBudgetModuleSelected(false);
    pid->SetInvestModuleSelected(false);
    pid->SetDesignModuleSelected(true);
    FForm->UpdateRibbonReports();
    EXPECT_EQ(reports.ReportButton(cashAnnual)->ReportID(), 10030);
    EXPECT_TRUE(cashAnnual->isEnabled());
    EXPECT_FALSE(ribbon.Action("bbtEnvironmentAnnual")->isEnabled());
    EXPECT_TRUE(ribbon.FindGroup("Reports", "Environment")->isHidden());
    EXPECT_FALSE(ribbon.FindGroup("Reports", "Cash Flow")->isHidden());
    EXPECT_FALSE(ribbon.FindGroup("Reports", "Graphics")->isHidden());
    // The Home tab links the first graphic.
    TKXRibbonGroup* home = ribbon.FindGroup("Home", "Reports");
    ASSERT_EQ(home->Items().size(), 1);
    EXPECT_EQ(qobject_cast<QToolButton*>(home->Items().front())->defaultAction(), ribbon.Action("bbtProductionGraphic"));

    // A click opens the bound report.
    int opened = 0;
    MainFormServices().OpenReport = [&opened](TKXMainForm&, int32_t Id, int32_t) { opened = Id; };
    cashAnnual->trigger();
    EXPECT_EQ(opened, 10030);
    reg.Clear();
    for (const TRepFormDataRegisterData& e : saved)
        reg.RegisterReportForm(e.FormClassName, e.RootNodeText, e.RootBaseID, e.ExpandType, e.IsVisibleCb,
                               e.ChildRepCb, e.PrePeriodText);
}

}  // namespace
}  // namespace kx
