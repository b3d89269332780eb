// The data view of a started program: the left-side menu's categories for each of the
// project's modules, and the error lists opened by the main window's commands.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/ProgramEntry.h"
#include "document/KVMain.h"
#include "document/KXSingletons.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "app/ui/KXRibbon.h"
#include "overviews/ui/ErrorListForm.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "overviews/ui/OverviewsUiRegister.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/UiTestSupport.h"

#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Gives each test its own settings folder, a started program and a shown main window. The tests
// then work on the current document and its data view, and TearDown hands the window and the
// startup object back to be stopped.
class StartedDataView : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder("leftside");
        // Set before the program starts, so that a default settings file used during the start
        // lies in this test's folder.
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        // A failed start leaves SetUp here with FForm still null. The test body is then skipped,
        // but TearDown runs all the same.
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
    }
    void TearDown() override
    {
        test::StopProgram(FForm, FStartup);
    }
    // Null when the current document's form is of another type or there is none, so the tests
    // assert it before they use it.
    TKXDataMainForm* DataMain() const { return dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(CurrentKVMain())); }
    // "caption:SubId:image" of every row after a refill.
    QStringList Rows() const
    {
        // Not checked for null here: the caller must have asserted DataMain() first.
        TKXDataMainForm* dm = DataMain();
        dm->UpdateDataTree();
        QStringList rows;
        for (const auto& item : dm->LeftSideMenu()->Items())
            rows << QStringLiteral("%1:%2:%3")
                        .arg(dm->LeftSideMenu()->Caption(item.get()))
                        .arg(item->SubId)
                        .arg(item->ImgNdx);
        return rows;
    }

    QString FDir;
    // Declared before FForm, because members are destroyed in reverse order: a window still left
    // then goes before the startup object.
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
};

TEST_F(StartedDataView, CategoriesFollowTheProjectsModule)
{
    ASSERT_NE(DataMain(), nullptr);
    TProjectID* pid = GetProjectIDCalc()->GetData();
    ASSERT_NE(pid, nullptr);
    // In menu order, which counts in the comparison. "Sites:350:1" is the row with caption Sites,
    // SubId 350 and image 1; several rows share image 13.
    const QStringList common = {
        "External conditions:200:0", "Sites:350:1",   "Transmissions:375:2", "Resources:400:3",
        "Demands:500:4",             "Energy conversion units:600:5",        "Storages:650:6",
        "Markets:690:7",             "KaloriMARKT:720:13",                   "Traded units:725:13",
        "Demand groups:727:13",      "Heat producing groups:729:13",         "Environment:750:8",
        "Economy:800:9",
    };
    using TModuleSetter = void (TProjectID::*)(bool);
    // The first two modules show just the 14 common rows, the third adds two at the end (16) and
    // the last one more (17).
    const std::vector<std::pair<TModuleSetter, QStringList>> cases = {
        {&TProjectID::SetDesignModuleSelected, common},
        {&TProjectID::SetOperationModuleSelected, common},
        {&TProjectID::SetInvestModuleSelected, common + QStringList{"Investments:840:10", "Financing:850:11"}},
        {&TProjectID::SetBudgetModuleSelected,
         common + QStringList{"Investments:840:10", "Financing:850:11", "Taxation:860:12"}},
    };
    // All cases run on the same project, and none is switched off again before the next one is
    // selected.
    for (const auto& [select, expected] : cases) {
        (pid->*select)(true);
        // Rows() refills the menu first, so the selection just made shows. A missing, extra or
        // moved row fails the comparison.
        EXPECT_EQ(Rows(), expected);
    }
}

TEST_F(StartedDataView, ACategoryWithAnErrorIsMarked)
{
    TKXDataMainForm* dm = DataMain();
    ASSERT_NE(dm, nullptr);
    dm->UpdateDataTree();
    TKXLeftSideMainForm* menu = dm->LeftSideMenu();
    ASSERT_GE(menu->Items().size(), 2u);
    // The second row, hence the size check above. The menu keeps owning the item, so the tree is
    // not refilled while this pointer is in use.
    TKXLeftSideItem* sites = menu->Items()[1].get();
    ASSERT_NE(sites->Data, nullptr);
    // Written straight into the row's data; RowLook is asked afterwards and must follow it without
    // a refill.
    sites->Data->StatusVal = 3;
    EXPECT_EQ(menu->RowLook(sites).Text, LeftSideSkinColor(QStringLiteral("ErrorColor")));
    sites->Data->StatusVal = 2;
    // Status 2 must merely differ from the error colour; which colour it gets instead is left
    // open.
    EXPECT_NE(menu->RowLook(sites).Text, LeftSideSkinColor(QStringLiteral("ErrorColor")));
}

TEST_F(StartedDataView, TheMainWindowsCommandsOpenTheListsInItsPanel)
{
    TKVMain* alt = CurrentKVMain();
    ASSERT_NE(alt, nullptr);
    TKVSubData* sites = alt->SubDataById(350);
    ASSERT_TRUE(sites && sites->SubData().Count() > 0);
    // Added before the command is triggered, so that the list has a known text to show.
    sites->SubData().Items(0).BaseData()->WarninglistAddWithTime(QStringLiteral("Check the site"));
    QWidget* panel = FForm->findChild<QWidget*>(QStringLiteral("cxGroupBox1"));
    FForm->Ribbon()->Action(QStringLiteral("bbtnWarning"))->trigger();
    ASSERT_NE(WarningListWindow(), nullptr);
    EXPECT_EQ(WarningListWindow()->parentWidget(), panel);
    EXPECT_TRUE(WarningListWindow()->Text().contains(QLatin1String("Check the site")));
    FForm->Ribbon()->Action(QStringLiteral("dxBarButton1"))->trigger();
    ASSERT_NE(ErrorListWindow(), nullptr);
    EXPECT_EQ(ErrorListWindow()->parentWidget(), panel);
    EXPECT_EQ(ErrorListWindow()->Heading(), QStringLiteral("Errors found in project"));
    // The show-report operation's hook: data missing for a calculation.
    KVMainHooks().ShowErrorList(true);
    // Fetched again after the hook instead of keeping an earlier pointer, so the checks hold even
    // if the window was replaced.
    ASSERT_NE(ErrorListWindow(), nullptr);
    EXPECT_TRUE(ErrorListWindow()->Heading().startsWith(QLatin1String("Missing data for calculation.")));
    // A child widget's position is relative to its parent, so this is the parent's top left
    // corner.
    EXPECT_EQ(ErrorListWindow()->pos(), QPoint(0, 0));
}

TEST_F(StartedDataView, AReportShownForAnExportAsksForTheSetUpFirst)
{
    TKVMain* alt = CurrentKVMain();
    ASSERT_NE(alt, nullptr);
    TReportCalcNeeds needs;
    needs.ReportName = QStringLiteral("TEconomyReportForm");
    QString title;
    // Set up before ShowReport, which does not return until its modal window is answered. The
    // title is captured by reference and filled during that call; it would stay empty if no window
    // opened.
    test::DriveModal([&](QWidget* Modal) {
        title = Modal->windowTitle();
        test::ClickButton(Modal, QStringLiteral("Cancel"));
    });
    EXPECT_EQ(alt->ShowReport(&needs, false), TShowReportOutcome::ExportCancelled);
    EXPECT_EQ(title, QStringLiteral("Export economy setup"));
    // Cancelling also leaves its mark in the shared export configuration, not just in the returned
    // outcome.
    EXPECT_EQ(ExportConfig().DataResolution, rExit);
}

}  // namespace
}  // namespace kx
