// The data main window inside the program's main window: one per alternative, its
// data tree following the edits of two alternatives, the left-side menu's categories
// per module, the overview host with its grips, and the tree column's settings.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/ProgramEntry.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "overviews/ui/OverviewsUiRegister.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "platform/stream/Streams.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/UiTestSupport.h"

#include <QtGui/QFont>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kx {
namespace {

class DataMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder("datamain");
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
    }
    void TearDown() override
    {
        test::StopProgram(FForm, FStartup);
        SetCommandLine(QStringList{"prog"});
    }
    TKXMainForm& Start()
    {
        EXPECT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        return *FForm;
    }
    TKXDataMainForm* DataForm(TKVMain* Alt) const { return qobject_cast<TKXDataMainForm*>(FForm->DataFormOf(Alt)); }
    // A second alternative whose categories carry the reference's ids.
    TKVMain* AddAlternative()
    {
        TKVMain* alt = FForm->CreateAlternative(false, 0);
        TCurrentKVMainGuard guard;
        // The reference's data with its ids, as a project load gives it.
        TMemoryStream ms;
        KVMainList().Items(0)->SaveSingleToStream(ms);
        ms.SetPosition(0);
        SetCurrentKVMain(alt);
        MainWindowState().DuringReadProject = true;
        alt->LoadSingleFromStream(ms);
        MainWindowState().DuringReadProject = false;
        alt->ResetModifiedInAlternative();
        FForm->UpdateDataTree();
        return alt;
    }
    static TKVSubData* Category(TKVMain* Alt, int32_t BaseID) { return Alt->GetSubData(Alt->GetDataLevel0(BaseID)); }

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
};

// The texts of the rows below the category's row.
QStringList RowsBelow(TKXDataMainForm* Form, TKVSubData* Category)
{
    QStringList out;
    TKXDataTreeModel* m = Form->DataTreeModel();
    const QModelIndex parent = m->IndexOf(Category);
    for (int r = 0; r < m->rowCount(parent); ++r) out << m->index(r, 0, parent).data().toString();
    return out;
}

// The view's rows mirror the alternative's visible nodes: same order, texts, nodes, and
// italic exactly for the items modified in this alternative.
void ExpectTreeMirrors(TKXDataTreeModel* M, TKVSubDataColl& Coll, const QModelIndex& Parent, const QString& Path)
{
    int row = 0;
    for (int32_t i = 0; i < Coll.Count(); ++i) {
        TKVSubData& sd = Coll.Items(i);
        if (sd.BaseData() && !sd.BaseData()->IsVisible()) continue;
        const QModelIndex ix = M->index(row++, 0, Parent);
        ASSERT_TRUE(ix.isValid()) << Path.toStdString() << "/" << sd.GetName().toStdString();
        EXPECT_EQ(M->NodeOf(ix), &sd);
        EXPECT_EQ(ix.data().toString(), sd.GetName());
        const bool modified = sd.BaseData() && sd.BaseData()->ModifiedInAlternative();
        EXPECT_EQ(ix.data(Qt::FontRole).value<QFont>().italic(), modified) << sd.GetName().toStdString();
        ExpectTreeMirrors(M, sd.SubData(), ix, Path + "/" + sd.GetName());
    }
    EXPECT_EQ(M->rowCount(Parent), row) << Path.toStdString();
}

void ExpectBothMirror(TKXDataMainForm* A, TKVMain* AltA, TKXDataMainForm* B, TKVMain* AltB)
{
    ExpectTreeMirrors(A->DataTreeModel(), AltA->Root(), QModelIndex(), "A");
    ExpectTreeMirrors(B->DataTreeModel(), AltB->Root(), QModelIndex(), "B");
}

TEST_F(DataMainWindow, EveryAlternativeGetsItsOwnDataMainWindow)
{
    TKXMainForm& form = Start();
    TKVMain* ref = KVMainList().Items(0);
    TKVMain* alt = AddAlternative();
    ASSERT_NE(DataForm(ref), nullptr);
    ASSERT_NE(DataForm(alt), nullptr);
    EXPECT_NE(DataForm(ref), DataForm(alt));
    EXPECT_EQ(form.DataFormsPages()->count(), 2);
    EXPECT_EQ(form.DataFormsPages()->widget(1), DataForm(alt));
    EXPECT_EQ(&DataForm(alt)->Alternative(), alt);
    ExpectBothMirror(DataForm(ref), ref, DataForm(alt), alt);
    // The new interface: the left-side menu instead of the tree column.
    EXPECT_TRUE(DataForm(ref)->LeftSideMenu()->isVisible());
    EXPECT_FALSE(DataForm(ref)->TreeColumn()->isVisible());
    EXPECT_FALSE(DataForm(ref)->LeftSideMenu()->Items().empty());
    // A new project drops the further alternative with its window.
    form.CreateNewProject();
    EXPECT_EQ(form.DataFormsPages()->count(), 1);
    EXPECT_EQ(form.DataFormOf(alt), nullptr);
    ExpectTreeMirrors(DataForm(ref)->DataTreeModel(), ref->Root(), QModelIndex(), "new");
}

TEST_F(DataMainWindow, TreesFollowNewRenamedMovedAndDeletedItemsOfTwoAlternatives)
{
    Start();
    TKVMain* ref = KVMainList().Items(0);
    TKVMain* alt = AddAlternative();
    TKXDataMainForm* refForm = DataForm(ref);
    TKXDataMainForm* altForm = DataForm(alt);
    TKVSubData* refDemands = Category(ref, 500);
    TKVSubData* altDemands = Category(alt, 500);
    ASSERT_NE(refDemands, nullptr);
    ASSERT_NE(altDemands, nullptr);
    ASSERT_EQ(refDemands->BaseData()->UniqueID(), altDemands->BaseData()->UniqueID());
    // The alternative's view has its demands open and selected: both survive the edits.
    const QModelIndex altDemandsRow = altForm->DataTreeModel()->IndexOf(altDemands);
    altForm->DataTree()->expand(altDemandsRow);
    altForm->DataTree()->setCurrentIndex(altDemandsRow);

    // New items of the reference reach both trees.
    ref->NewData(refDemands, 0, true, "", "Heat", "TKVBaseData", "");
    ref->NewData(refDemands, 0, true, "", "Cold", "TKVBaseData", "");
    EXPECT_EQ(RowsBelow(refForm, refDemands), (QStringList{"Heat", "Cold"}));
    EXPECT_EQ(RowsBelow(altForm, altDemands), (QStringList{"Heat", "Cold"}));
    ExpectBothMirror(refForm, ref, altForm, alt);
    // The reference's view selects its new item.
    EXPECT_EQ(refForm->SelectedNode(), &refDemands->SubData().Items(1));

    // An item of the alternative's own, renamed there, stays in its tree.
    {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(alt);
        alt->NewData(altDemands, 0, true, "", "Local", "TKVBaseData", "");
        ASSERT_EQ(altDemands->SubData().Count(), 3);
        ASSERT_TRUE(alt->SetName(&altDemands->SubData().Items(2), "Local B", false, false, true));
    }
    EXPECT_EQ(RowsBelow(refForm, refDemands), (QStringList{"Heat", "Cold"}));
    EXPECT_EQ(RowsBelow(altForm, altDemands), (QStringList{"Heat", "Cold", "Local B"}));
    EXPECT_TRUE(altForm->DataTreeModel()->IndexOf(&altDemands->SubData().Items(2)).data(Qt::FontRole).value<QFont>().italic());
    ASSERT_TRUE(ref->SetName(&refDemands->SubData().Items(0), "Warm", false, false, true));
    EXPECT_EQ(RowsBelow(refForm, refDemands), (QStringList{"Warm", "Cold"}));
    const QString altFirst = altDemands->SubData().Items(0).GetName();
    EXPECT_EQ(RowsBelow(altForm, altDemands), (QStringList{altFirst, "Cold", "Local B"}));
    ExpectBothMirror(refForm, ref, altForm, alt);

    // A move in the reference is repeated in the alternative; the alternative's view keeps
    // its selection and its open rows.
    altForm->DataTree()->setCurrentIndex(altForm->DataTreeModel()->IndexOf(altDemands));
    ref->Move(&refDemands->SubData().Items(1), &refDemands->SubData().Items(0));
    EXPECT_EQ(RowsBelow(refForm, refDemands), (QStringList{"Cold", "Warm"}));
    EXPECT_EQ(RowsBelow(altForm, altDemands), (QStringList{"Cold", altFirst, "Local B"}));
    ExpectBothMirror(refForm, ref, altForm, alt);
    EXPECT_TRUE(altForm->DataTree()->isExpanded(altForm->DataTreeModel()->IndexOf(altDemands)));
    EXPECT_EQ(altForm->SelectedNode(), altDemands);

    // A deletion in the reference goes in both; one in the alternative only there.
    ref->DelData(&refDemands->SubData().Items(0), false);
    EXPECT_EQ(RowsBelow(refForm, refDemands), (QStringList{"Warm"}));
    EXPECT_EQ(RowsBelow(altForm, altDemands), (QStringList{altFirst, "Local B"}));
    {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(alt);
        alt->DelData(&altDemands->SubData().Items(1), false);
    }
    EXPECT_EQ(RowsBelow(refForm, refDemands), (QStringList{"Warm"}));
    EXPECT_EQ(RowsBelow(altForm, altDemands), (QStringList{altFirst}));
    ExpectBothMirror(refForm, ref, altForm, alt);
    EXPECT_TRUE(altForm->DataTree()->isExpanded(altForm->DataTreeModel()->IndexOf(altDemands)));
}

TEST_F(DataMainWindow, LeftSideMenuListsTheCategoriesOfTheProjectsModule)
{
    TKXMainForm& form = Start();
    TKVMain* ref = KVMainList().Items(0);
    TKXDataMainForm* dm = DataForm(ref);
    auto menu = [&] {
        QStringList out;
        for (const auto& item : dm->LeftSideMenu()->Items())
            out << QStringLiteral("%1 %2 %3").arg(item->SubId).arg(item->ImgNdx).arg(dm->LeftSideMenu()->Caption(item.get()));
        return out;
    };
    // The trading set-up with its three folders below it, as the classic tree has them.
    const QStringList always{"200 0 External conditions", "350 1 Sites",      "375 2 Transmissions",
                             "400 3 Resources",           "500 4 Demands",    "600 5 Energy conversion units",
                             "650 6 Storages",            "690 7 Markets",    "720 13 KaloriMARKT",
                             "725 13 Traded units",       "727 13 Demand groups",
                             "729 13 Heat producing groups",                  "750 8 Environment",
                             "800 9 Economy"};
    TProjectID* pid = GetProjectIDCalc()->GetData();
    struct ModuleCase {
        void (TProjectID::*Select)(bool);
        QStringList Extra;
    };
    // The project selects exactly one module.
    auto selectOnly = [pid](void (TProjectID::*Select)(bool)) {
        pid->SetDesignModuleSelected(false);
        pid->SetInvestModuleSelected(false);
        pid->SetOperationModuleSelected(false);
        pid->SetBudgetModuleSelected(false);
        (pid->*Select)(true);
    };
    const ModuleCase cases[] = {
        {&TProjectID::SetDesignModuleSelected, {}},
        {&TProjectID::SetInvestModuleSelected, {"840 10 Investments", "850 11 Financing"}},
        {&TProjectID::SetBudgetModuleSelected, {"840 10 Investments", "850 11 Financing", "860 12 Taxation"}},
        {&TProjectID::SetOperationModuleSelected, {}},
        {&TProjectID::SetDesignModuleSelected, {}},
    };
    for (const ModuleCase& c : cases) {
        selectOnly(c.Select);
        ref->InitializeDataTree(true);
        form.UpdateDataTree();
        EXPECT_EQ(menu(), always + c.Extra) << c.Extra.join(", ").toStdString();
    }
    // While an overview is open the menu keeps its rows (unless a project is being read).
    dm->OpenOverviewForItem(dm->LeftSideMenu()->Items().front().get());
    ASSERT_TRUE(dm->ShowingOverview());
    selectOnly(&TProjectID::SetBudgetModuleSelected);
    ref->InitializeDataTree(true);
    dm->UpdateDataTree();
    EXPECT_EQ(menu(), always);
    MainWindowState().DuringReadProject = true;
    dm->UpdateDataTree();
    MainWindowState().DuringReadProject = false;
    EXPECT_EQ(menu().size(), always.size() + 3);
}

TEST_F(DataMainWindow, ChoosingACategoryOpensItsOverviewWithTheGrips)
{
    Start();
    TKVMain* ref = KVMainList().Items(0);
    TKXDataMainForm* dm = DataForm(ref);
    TKXLeftSideMainForm* menu = dm->LeftSideMenu();
    TKXLeftSideItem* sites = nullptr;
    for (const auto& item : menu->Items())
        if (item->SubId == 350) sites = item.get();
    ASSERT_NE(sites, nullptr);
    menu->tlMainClick(sites->Node, false);
    TKXDataOverviewForm* host = dm->OverviewHost();
    ASSERT_TRUE(host->isVisible());
    EXPECT_EQ(menu->SelectedItem(), sites);
    // The category's grid lists its items.
    QTreeView* list = host->ActiveGrid()->tlMain();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, host->ActiveGrid()->colName).data().toString(), "Site 1");
    // The grips sit around the host and are shown.
    auto expectGripsAround = [&] {
        TGripLayout now;
        now.TopRight = dm->Anchor(TGripKind::TopRight)->geometry();
        now.BottomRight = dm->Anchor(TGripKind::BottomRight)->geometry();
        now.Top = dm->Anchor(TGripKind::Top)->geometry();
        now.Right = dm->Anchor(TGripKind::Right)->geometry();
        now.Bottom = dm->Anchor(TGripKind::Bottom)->geometry();
        const TGripLayout want = PlaceGrips(host->geometry(), now);
        EXPECT_EQ(now.TopRight, want.TopRight);
        EXPECT_EQ(now.BottomRight, want.BottomRight);
        EXPECT_EQ(now.Top, want.Top);
        EXPECT_EQ(now.Right, want.Right);
        EXPECT_EQ(now.Bottom, want.Bottom);
        EXPECT_EQ(now.TopRight.size(), QSize(28, 28));
        EXPECT_EQ(now.Top.height(), 7);
    };
    expectGripsAround();
    for (TGripKind k : {TGripKind::TopRight, TGripKind::BottomRight, TGripKind::Top, TGripKind::Right,
                        TGripKind::Bottom})
        EXPECT_TRUE(dm->Anchor(k)->isVisible());
    // Dragging the bottom-right grip by (20, -30) resizes the host; the grips follow.
    const QRect before = host->geometry();
    const QPoint down = before.bottomRight() - QPoint(5, 5);
    dm->AnchorMouseDown(dm->Anchor(TGripKind::BottomRight), down);
    dm->AnchorMouseMove(down + QPoint(20, -30));
    dm->AnchorMouseUp();
    // The host opened at the grid's ideal width, its maximum: the width stops there.
    EXPECT_EQ(before.width(), host->maximumWidth());
    const int grown = std::min(before.width() + 20, host->maximumWidth());
    EXPECT_EQ(host->geometry(), QRect(before.x(), before.y(), grown, before.height() - 30));
    // The grid's minimum width holds against a drag.
    dm->AnchorMouseDown(dm->Anchor(TGripKind::Right), down);
    dm->AnchorMouseMove(down + QPoint(-100, 0));
    dm->AnchorMouseUp();
    EXPECT_EQ(host->width(), host->ActiveGrid()->GetMinWidth());
    expectGripsAround();
    // Choosing the selected row again closes the overview: grips hidden, selection cleared.
    menu->tlMainClick(sites->Node, false);
    EXPECT_FALSE(host->isVisible());
    EXPECT_FALSE(dm->Anchor(TGripKind::TopRight)->isVisible());
    EXPECT_EQ(menu->SelectedIndex(), -1);
    // A click on a category in the data tree shows its overview too.
    dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(Category(ref, 350)));
    dm->TreeView1Click();
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(dm->TryToCloseOverview());
    EXPECT_FALSE(dm->ShowingOverview());
}

TEST_F(DataMainWindow, TreeColumnSizesAreStoredWithTheirDefaults)
{
    Start();
    TKXDataMainForm* dm = DataForm(KVMainList().Items(0));
    TQELVerReg* reg = QELVerReg();
    // No settings stored: 185 and 300, written on first read.
    reg->AXDeleteIdent("MainForm", "Panel1.Width");
    reg->AXDeleteIdent("MainForm", "Panel4.Height");
    dm->InitializeFormParamFromRegistry();
    EXPECT_EQ(dm->TreeColumn()->width(), 185);
    EXPECT_EQ(dm->DataTreePanel()->height(), 300);
    EXPECT_EQ(reg->AXReadInteger("MainForm", "Panel1.Width", 0, false), 185);
    EXPECT_EQ(reg->AXReadInteger("MainForm", "Panel4.Height", 0, false), 300);
    // A column narrower than 30 pixels is stored as 185.
    dm->TreeColumn()->setFixedWidth(29);
    dm->DataTreePanel()->setFixedHeight(250);
    dm->SaveFormParamTomRegistry();
    EXPECT_EQ(reg->AXReadInteger("MainForm", "Panel1.Width", 0, false), 185);
    EXPECT_EQ(reg->AXReadInteger("MainForm", "Panel4.Height", 0, false), 250);
    dm->TreeColumn()->setFixedWidth(30);
    dm->SaveFormParamTomRegistry();
    EXPECT_EQ(reg->AXReadInteger("MainForm", "Panel1.Width", 0, false), 30);
    // Sizes no screen can show, as a damaged settings file holds them (the largest ended
    // the program's start in the layout), give the defaults.
    for (const int32_t stored : {-1, 29, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(stored);
        reg->AXWriteInteger("MainForm", "Panel1.Width", stored);
        reg->AXWriteInteger("MainForm", "Panel4.Height", stored == 29 ? 250 : stored);
        dm->InitializeFormParamFromRegistry();
        EXPECT_EQ(dm->TreeColumn()->width(), 185);
        EXPECT_EQ(dm->DataTreePanel()->height(), stored == 29 ? 250 : 300);
    }
}

TEST_F(DataMainWindow, ReleasingANodeLetsGoOfItsTreeRowsMenuRowAndOverview)
{
    Start();
    TKVMain* ref = KVMainList().Items(0);
    TKXDataMainForm* dm = DataForm(ref);
    TKXLeftSideMainForm* menu = dm->LeftSideMenu();
    TKXDataOverviewForm* host = dm->OverviewHost();
    auto menuItemOf = [](TKXLeftSideMainForm* M, const TKVSubData* Node) -> TKXLeftSideItem* {
        for (const auto& item : M->Items())
            if (item->Data == Node) return item.get();
        return nullptr;
    };
    TKVSubData* ext = Category(ref, 200);
    TKVSubData* sites = Category(ref, 350);
    TKVSubData* demands = Category(ref, 500);
    ASSERT_TRUE(ext && sites && demands);
    ASSERT_EQ(sites->SubData().Count(), 1);
    TKVSubData* site = &sites->SubData().Items(0);
    ASSERT_NE(menuItemOf(menu, demands), nullptr);
    menu->tlMainClick(menuItemOf(menu, demands)->Node, false);
    ASSERT_TRUE(host->isVisible());
    const int32_t demandsAt = menu->SelectedIndex();

    // A row above the selected one goes: the selection stays on its row.
    dm->ReleaseNode(ext);
    EXPECT_EQ(menuItemOf(menu, ext), nullptr);
    EXPECT_FALSE(dm->DataTreeModel()->Shows(ext));
    ASSERT_NE(menu->SelectedItem(), nullptr);
    EXPECT_EQ(menu->SelectedItem()->Data, demands);
    EXPECT_EQ(menu->SelectedIndex(), demandsAt - 1);
    EXPECT_TRUE(host->isVisible());
    // A node below a category: its rows go, the category's menu row stays.
    dm->ReleaseNode(site);
    EXPECT_FALSE(dm->DataTreeModel()->Shows(site));
    EXPECT_TRUE(dm->DataTreeModel()->Shows(sites));
    EXPECT_NE(menuItemOf(menu, sites), nullptr);
    // The shown category: the overview closes, no grid keeps the node, no row is selected.
    dm->ReleaseNode(demands);
    EXPECT_FALSE(host->isVisible());
    EXPECT_FALSE(dm->Anchor(TGripKind::TopRight)->isVisible());
    EXPECT_EQ(menuItemOf(menu, demands), nullptr);
    EXPECT_EQ(menu->SelectedIndex(), -1);
    for (auto* grid : host->Pages()->findChildren<TKXDataOverviewBaseForm*>()) {
        EXPECT_EQ(grid->Node(), nullptr);
        if (grid->tlMain() && grid->tlMain()->model()) {
            EXPECT_EQ(grid->tlMain()->model()->rowCount(), 0);
        }
    }

    // The overview of an alternative whose tab is not on screen closes too.
    TKVMain* alt = AddAlternative();
    TKXDataMainForm* altForm = DataForm(alt);
    FForm->DataFormsPages()->setCurrentWidget(altForm);
    altForm->OpenLeftSideItem(Category(alt, 350));
    ASSERT_TRUE(altForm->ShowingOverview());
    FForm->DataFormsPages()->setCurrentIndex(0);
    ASSERT_FALSE(altForm->OverviewHost()->isHidden());
    altForm->ReleaseNode(Category(alt, 350));
    EXPECT_TRUE(altForm->OverviewHost()->isHidden());
    EXPECT_EQ(menuItemOf(altForm->LeftSideMenu(), Category(alt, 350)), nullptr);

    // The next rebuild shows what the document still holds.
    FForm->UpdateDataTree();
    for (TKVSubData* n : {ext, demands, sites}) EXPECT_NE(menuItemOf(menu, n), nullptr);
    ExpectBothMirror(dm, ref, altForm, alt);
}

}  // namespace
}  // namespace kx
