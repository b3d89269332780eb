// The sites grid, the site windows' item commands and the ribbon's diagram tools in the
// started program, on the two-site plant of the diagram tests with a third site.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "diagram/ui/GUIRibbon.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "diagram/ui/GraphicalToolbarFrm.h"
#include "diagram/ui/KXDataOverviewSitesForm.h"
#include "diagram/ui/SitesForms.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVMainDataForms.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "tests/app/StartedProgram.h"
#include "tests/diagram/PlantDiagramFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Starts the whole program anew for each test, with a settings file in a new temp folder, and
// builds the two-site plant plus a third site in the first open project. The tests then act
// through the widgets a user would use (ribbon, sites grid, site window) and check the outcome in
// the project data as well as on screen. Items are found by name and grid rows by their item.
// Dialogs are answered by a handler that is set before the click that opens them.
class SiteWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder(QStringLiteral("sitewindows"));
        // The settings path has to be set before the program starts, so that the start already
        // works with the temp folder.
        TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
        // Args() is virtual and called here rather than in a constructor, so a derived fixture's
        // arguments take effect. If the start fails, the ASSERT leaves SetUp, the test body is
        // skipped and TearDown still runs.
        ASSERT_EQ(test::StartProgram(FStartup, Args()), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        Alt = KVMainList().Items(0);
        SetCurrentKVMain(Alt);
        test::BuildTwoSiteDiagramPlant(*Alt, false);  // the line both ways: one temperature zone
        // Site 3 comes after the plant is built, so it needs its own pass through EditedInForm.
        // Nothing stands on it and no line reaches it.
        Site3 = &examples::NewItem<TSitedata>(*Alt, examples::Node(*Alt, 350), 0, "TSitedata", QStringLiteral("Site 3"));
        test::EditedInForm(*Alt, *Site3);
        Alt->RootDataRegister().UpdateInternalData(0, 0);
    }
    void TearDown() override
    {
        test::StopProgram(FForm, FStartup);
        // Back to the bare program name, so that an argument such as "-OldUI" does not carry over
        // into the next test of the same process.
        SetCommandLine(QStringList{"prog"});
    }
    virtual QStringList Args() const { return {}; }
    // Null when no item has the name or when the item found is not a site. The deletion test
    // relies on this to see that a site is gone; elsewhere the result is dereferenced, so the site
    // must exist.
    TSitedata* Site(const char* Name) { return dynamic_cast<TSitedata*>(test::ItemNamed(*Alt, QLatin1String(Name))); }
    uint32_t ActiveSite() const { return GetSitesDataCalc()->GetActiveSiteID(); }
    // The sites grid as the left-side menu opens it.
    TKXDataOverviewSitesForm* OpenGrid()
    {
        // Null when the project's form is not a TKXDataMainForm; the click below goes to the menu
        // entry with SubId 350, the same number as the node the sites are created under.
        auto* dm = qobject_cast<TKXDataMainForm*>(FForm->DataFormOf(Alt));
        if (!dm) return nullptr;
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == 350) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        return dynamic_cast<TKXDataOverviewSitesForm*>(OverviewFormRegister().GetOverviewForm(350));
    }
    // Compares item pointers, not names, and passes over rows without data. Gives null when no row
    // shows the item.
    TKXOverviewRow* RowOf(TKXDataOverviewSitesForm& Grid, const TKVBaseData* Item)
    {
        for (TKXOverviewRow* r : Grid.Grid()->Model()->AllRows())
            if (r->Data && r->Data->BaseData() == Item) return r;
        return nullptr;
    }

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    // Declared after FStartup, so the form is destroyed first if both are still held when the
    // fixture goes.
    std::unique_ptr<TKXMainForm> FForm;
    TKVMain* Alt = nullptr;
    // A plain pointer that the fixture does not own. After the site is deleted it must not be
    // used; the deletion test asks by name from then on.
    TSitedata* Site3 = nullptr;
};

TEST_F(SiteWindows, TheRibbonToolsShowTheSitesAndTheirBoxChangesTheDiagram)
{
    // Twice in a row: the links are replaced, not added.
    MainFormServices().ShowMainDiagram(true);
    MainFormServices().ShowMainDiagram(true);
    ASSERT_NE(FForm->Ribbon()->FindGroup(QStringLiteral("Home"), QStringLiteral("Interface Tools")), nullptr);
    EXPECT_EQ(GUIRibbonLinkCount(), 14);
    EXPECT_EQ(GUIRibbonSiteEntries(), (QStringList{"Site 1", "Site 2", "Site 3"}));
    EXPECT_EQ(GUIRibbonSiteText(), QStringLiteral("Site Overview"));
    auto* overview = dynamic_cast<TSitesBaseForm*>(GetOrCreateDataForm(*Alt, QStringLiteral("TSitesBaseForm")));
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->lDataName->text(), QStringLiteral("Sites Overview"));
    // isVisibleTo tells whether the box would show if the overview were shown, so the check does
    // not depend on the window being open.
    EXPECT_FALSE(overview->cboSites->isVisibleTo(overview));

    GUIRibbonChooseSite(QStringLiteral("Site 2"));
    EXPECT_EQ(ActiveSite(), Site("Site 2")->UniqueID());
    EXPECT_EQ(GUIRibbonSiteText(), QStringLiteral("Site 2"));
    // Choosing a site must leave the number of links as it was after the two calls above.
    EXPECT_EQ(GUIRibbonLinkCount(), 14);
    EXPECT_EQ(Alt->GLastShownGraphical, Alt->GetSubData(Site("Site 2")));
}

// The program started with the old menu bars has no ribbon: the site windows show the
// diagram toolbar in their top panel.
class SiteWindowsWithOldMenus : public SiteWindows {
protected:
    QStringList Args() const override { return {QStringLiteral("-OldUI")}; }
};

TEST_F(SiteWindowsWithOldMenus, ShowTheDiagramToolbarAboveTheDiagram)
{
    // The main form was shown in SetUp, so false here means that the ribbon itself is hidden, not
    // merely that its window is closed.
    ASSERT_FALSE(FForm->Ribbon()->isVisible());
    MainFormServices().ShowMainDiagram(false);
    auto* host = FForm->findChild<TSitesfrm*>();
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->DockedDiagram(), nullptr);
    TGraphicalToolbarForm* bar = host->DiagramToolbar();
    EXPECT_TRUE(bar->isVisibleTo(host));
    EXPECT_EQ(bar->geometry(), QRect(0, 0, host->width(), 30));
    // The bar and the diagram split the host without gap or overlap: in a host of 800 x 600 the
    // bar takes rows 0 to 29 and the diagram starts at 30 with a height of 570.
    EXPECT_EQ(host->DockedDiagram()->geometry(), QRect(0, 30, host->width(), host->height() - 30));
    EXPECT_EQ(bar->PresenterForm(), host->DockedDiagram());
}

TEST_F(SiteWindows, TheGridShowsZonesAppliesColoursAndGoesToTheSite)
{
    TKXDataOverviewSitesForm* grid = OpenGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Grid()->Model()->AllRows().size(), 3u);
    // Without transmission constraints: no carrier box, no temperatures.
    EXPECT_FALSE(grid->cboEnergyType->isVisibleTo(grid));
    TKXOverviewRow* row2 = RowOf(*grid, Site("Site 2"));
    ASSERT_NE(row2, nullptr);
    EXPECT_TRUE(OverviewValueIsEmpty(row2->Value(grid->colMinSupplyTemp)));

    // A colour typed and applied reaches the site.
    TKXOverviewModel* m = grid->Grid()->Model();
    // Written through the model with the edit role, as a cell editor does. The site keeps its old
    // colour until ApplyChanges.
    ASSERT_TRUE(m->setData(m->IndexOf(row2, grid->colColor), 0x0000FF, Qt::EditRole));
    EXPECT_TRUE(grid->ChangesPending());
    // "Add Site" waits for the edits.
    QString told;
    // Set before AddSiteClick, because the message box holds up that call until it is answered.
    test::DriveModal([&told](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) told += l->text();
        test::ClickButton(w, QStringLiteral("OK"));
    });
    grid->AddSiteClick();
    EXPECT_TRUE(told.contains(QStringLiteral("Items can not be added while changes are made"))) << told.toStdString();
    EXPECT_EQ(grid->Grid()->Model()->AllRows().size(), 3u);
    grid->ApplyChanges();
    EXPECT_EQ(Site("Site 2")->Color(), 0x0000FF);

    // One click on the row's "Goto" cell shows its site.
    row2 = RowOf(*grid, Site("Site 2"));
    ASSERT_NE(row2, nullptr);
    // Site 2 must not be active yet, or the check after the click would pass without the click
    // doing anything.
    ASSERT_NE(ActiveSite(), Site("Site 2")->UniqueID());
    TKXOverviewTreeList* tl = grid->Grid();
    const QModelIndex go = tl->Model()->IndexOf(row2, grid->colGoto);
    // When the frozen columns are shown, the click has to go to their own view, since mouse
    // positions count from the viewport that receives them.
    QTreeView* view = tl->Frozen()->isVisible() ? static_cast<QTreeView*>(tl->Frozen()) : tl;
    // Scrolled into view first, as the rectangle of a cell outside the viewport could not be hit.
    view->scrollTo(go);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(go).center());
    EXPECT_EQ(ActiveSite(), Site("Site 2")->UniqueID());

    // Loading sites waits for "UI"/"AllowLoadingSites".
    ASSERT_NE(grid->LoadSitesButton(), nullptr);
    EXPECT_FALSE(grid->LoadSitesButton()->isEnabled());

    // With transmission constraints: the carrier box and the zone of the heat line's sites.
    TProjectID* pid = GetProjectIDCalc()->GetData();
    pid->SetIncludeTransmissionConstraints(true);
    // Temperatures are passed as text, the form in which a formula can also be given.
    auto temps = [](TSitedata* S, const char* Flow, const char* Return) {
        TSitesHydraulicCollItem& e = S->HydraulicSiteDataColl().GetItemByFuelID(100);
        e.SetRequiredSupplyTempMin(QLatin1String(Flow));
        e.SetDeliveredReturnTempMin(QLatin1String(Return));
    };
    temps(Site("Site 1"), "70", "40");
    temps(Site("Site 2"), "80", "45");
    // The grid is already open, so it is refreshed after the project and site values have changed
    // underneath it.
    grid->RefreshData(nullptr);
    EXPECT_TRUE(grid->cboEnergyType->isVisibleTo(grid));
    for (const char* name : {"Site 1", "Site 2"}) {
        TKXOverviewRow* r = RowOf(*grid, Site(name));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Value(grid->colTempZone), RowOf(*grid, Site("Site 1"))->Value(grid->colTempZone)) << name;
        // The line runs both ways, so both sites show the values of one zone: the higher supply of
        // 70 and 80 is 80, the higher return of 40 and 45 is 45. Site 1 still shows its own 70 in
        // the column for its minimum.
        EXPECT_EQ(r->Value(grid->colSupplyTempInZone).toString(), QStringLiteral("80")) << name;
        EXPECT_EQ(r->Value(grid->colReturnTempInZone).toString(), QStringLiteral("45")) << name;
    }
    EXPECT_EQ(RowOf(*grid, Site("Site 1"))->Value(grid->colMinSupplyTemp).toString(), QStringLiteral("70"));

    // The zone columns follow the rule of heating and cooling zones.
    struct TZoneCase {
        // Entry i of Flow and entry i of Return belong to the same site.
        QStringList Flow, Return;
        QString ZoneFlow, ZoneReturn;
    };
    // The last case has flows below the returns, so it counts as cooling: the smallest of 100, 120
    // and 130 is 100, and the returns 140 and 150 end at 100 likewise. In the formula case only
    // the flow turns into "(fx)"; the return is still the maximum, 45.
    const TZoneCase cases[] = {
        {{"70", "80"}, {"40", "45"}, "80", "45"},        // heating: maxima
        {{"6", "8"}, {"12", "14"}, "6", "12"},           // cooling: minima
        {{"Temp+1", "80"}, {"40", "45"}, "(fx)", "45"},  // a formula: heating, "(fx)"
        {{"120", "130"}, {"140", "150"}, "100", "100"},  // cooling minima start at 100
    };
    for (const TZoneCase& c : cases) {
        const TZoneTemperatures z = ZoneTemperatures(c.Flow, c.Return);
        EXPECT_EQ(z.Flow, c.ZoneFlow) << c.Flow.join(',').toStdString();
        EXPECT_EQ(z.Return, c.ZoneReturn) << c.Return.join(',').toStdString();
    }
}

TEST_F(SiteWindows, DeletingASiteTakesEverythingOnItAndTheLastSiteStays)
{
    TKXDataOverviewSitesForm* grid = OpenGrid();
    ASSERT_NE(grid, nullptr);
    // Site 1 carries the boiler, the CHP unit, the store, Town 1 and the line to site 2.
    const QStringList site1Items = {"Boiler", "CHP", "Store", "Town 1", "Heat line"};
    // Each name must be found before the deletion; otherwise a misspelt one would pass the null
    // check afterwards.
    for (const QString& n : site1Items) ASSERT_NE(test::ItemNamed(*Alt, n), nullptr) << n.toStdString();
    TKXOverviewRow* row1 = RowOf(*grid, Site("Site 1"));
    ASSERT_NE(row1, nullptr);
    // DeleteClick takes no argument, so the row to delete is made the current one first.
    grid->Grid()->setCurrentIndex(grid->Grid()->Model()->IndexOf(row1, grid->colName));
    QString asked;
    test::DriveModal([&asked](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) asked += l->text();
        test::ClickButton(w, QStringLiteral("Yes"));
    });
    grid->DeleteClick();
    EXPECT_TRUE(asked.contains(QStringLiteral("Are you sure you want to delete 'Site 1' and ALL energy units")))
        << asked.toStdString();
    for (const QString& n : site1Items) EXPECT_EQ(test::ItemNamed(*Alt, n), nullptr) << n.toStdString();
    EXPECT_EQ(test::ItemNamed(*Alt, QStringLiteral("Site 1")), nullptr);
    // The other sites keep their own.
    EXPECT_NE(test::ItemNamed(*Alt, QStringLiteral("Town 2")), nullptr);
    EXPECT_NE(Site("Site 2"), nullptr);

    // Down to one site, whose deletion is refused without a question.
    auto* siteForm = dynamic_cast<TSitesfrm*>(GetOrCreateDataForm(*Alt, QStringLiteral("TSitesfrm")));
    ASSERT_NE(siteForm, nullptr);
    test::DriveModal([](QWidget* w) { test::ClickButton(w, QStringLiteral("Yes")); });
    siteForm->SetNode(Alt->GetSubData(Site3));
    siteForm->DeleteItemClick();
    // An ASSERT, because the refusal below can only be tested when Site 2 is the last site left.
    ASSERT_EQ(Site("Site 3"), nullptr);
    QString told;
    test::DriveModal([&told](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) told += l->text();
        // A lone "OK" shows that the user is told and not asked.
        EXPECT_EQ(test::ButtonCaptions(w), QStringList{"OK"});
        test::ClickButton(w, QStringLiteral("OK"));
    });
    siteForm->SetNode(Alt->GetSubData(Site("Site 2")));
    siteForm->DeleteItemClick();
    // Compared as a whole, unlike the question above, so the labels of the box may hold no other
    // text.
    EXPECT_EQ(told, QStringLiteral("Not possible to delete. A project needs at least one site"));
    EXPECT_NE(Site("Site 2"), nullptr);
    EXPECT_NE(test::ItemNamed(*Alt, QStringLiteral("Town 2")), nullptr);
    // The grid's "Delete" stays off for the only site, selected or not.
    grid->RefreshData(nullptr);
    TKXOverviewRow* only = RowOf(*grid, Site("Site 2"));
    ASSERT_NE(only, nullptr);
    grid->Grid()->setCurrentIndex(grid->Grid()->Model()->IndexOf(only, grid->colName));
    grid->UpdateControls();
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(grid->SelectedButtons().isEmpty());
    for (QToolButton* b : grid->SelectedButtons()) EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
}

}  // namespace
}  // namespace kx
