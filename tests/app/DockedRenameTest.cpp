// Names given in the data view of the started program: the name typed in a docked
// editor's name field renames the node when the editor is left (the payments that name
// the unit follow), and the item menu's "Rename" edits the tree node in place; both are
// kept through save and reopen.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVBaseSiteForm.h"
#include "document/ui/KVMainDataForms.h"
#include "economy/EconomyData.h"
#include "examples/DistrictHeatingPlant.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"
#include "units/EnergyPlant.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

using namespace examples;

class DockedRename : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        BuildDistrictHeatingPlant(Alt(), {});
        SetCurrentKVMain(&Alt());
    }
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    TKXDataMainForm* View()
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        if (dm) dm->UpdateDataTree();
        return dm;
    }
    void Click(TKVSubData* Node)
    {
        TKXDataMainForm* dm = View();
        ASSERT_NE(dm, nullptr);
        ASSERT_NE(Node, nullptr);
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
    }
    static TKVSubData* NamedNode(int32_t Category, const QString& Name)
    {
        TKVSubData* found = nullptr;
        ForEachNodePreOrder(*Alt().SubDataById(Category), [&](TKVSubData& N) {
            if (N.GetOwner() && N.GetName() == Name) found = &N;
        });
        return found;
    }
    QString TreeText(TKVSubData* Node)
    {
        TKXDataMainForm* dm = View();
        return dm ? dm->DataTreeModel()->IndexOf(Node).data().toString() : QString();
    }
    // Another item's window: the open editor is left.
    void Leave() { Click(&Alt().SubDataById(400)->SubData().Items(0)); }
    QString GasPurchase()
    {
        TKVSubData* p = NamedNode(800, QStringLiteral("Gas purchase"));
        return p ? dynamic_cast<TEconomyData*>(p->BaseData())->PaymentSelectFormular() : QStringLiteral("<none>");
    }
    void SaveCloseReopen()
    {
        FChoose = FDir + "/renamed.kxpx";
        ASSERT_TRUE(FForm->SaveProject(true));
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(FChoose, false));
        SetCurrentKVMain(&Alt());
    }
};

TEST_F(DockedRename, ANameTypedInTheUnitEditorRenamesTheNodeAndIsSaved)
{
    TKVSubData* boiler = NamedNode(600, dh::Chp);
    ASSERT_NE(boiler, nullptr);
    Click(boiler);
    auto* form = dynamic_cast<TKVBaseSiteForm*>(ActiveDataForm(Alt()));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Data(), boiler->BaseData());
    ASSERT_TRUE(form->lDataNameEdit->isVisibleTo(form));
    EXPECT_EQ(form->lDataNameEdit->text(), dh::Chp);

    // Blanks around the name are not kept; an emptied field keeps the old name.
    form->lDataNameEdit->setText(QStringLiteral("  Gas engine 2 "));
    Leave();
    EXPECT_EQ(boiler->GetName(), QStringLiteral("Gas engine 2"));
    EXPECT_EQ(boiler->BaseData()->GetDataName(), QStringLiteral("Gas engine 2"));
    EXPECT_EQ(TreeText(boiler), QStringLiteral("Gas engine 2"));
    EXPECT_EQ(GasPurchase(), QStringLiteral("Input(Gas engine 2;Boiler;Gas)")) << "the payment follows the unit";

    Click(boiler);
    form = dynamic_cast<TKVBaseSiteForm*>(ActiveDataForm(Alt()));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->lDataNameEdit->text(), QStringLiteral("Gas engine 2"));
    form->lDataNameEdit->setText(QStringLiteral("   "));
    Leave();
    EXPECT_EQ(boiler->GetName(), QStringLiteral("Gas engine 2"));

    SaveCloseReopen();
    TKVSubData* back = NamedNode(600, QStringLiteral("Gas engine 2"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->BaseData()->GetDataName(), QStringLiteral("Gas engine 2"));
    EXPECT_EQ(TreeText(back), QStringLiteral("Gas engine 2"));
    EXPECT_EQ(NamedNode(600, dh::Chp), nullptr);
    EXPECT_EQ(GasPurchase(), QStringLiteral("Input(Gas engine 2;Boiler;Gas)"));
}

// The item menu's "Rename" opens the tree's editor on the selected node (showing the
// tree column the side menu hides); what is typed there renames the node, and the Return
// that ends the rename opens no dialog. The top nodes are not renamed.
TEST_F(DockedRename, TheItemMenusRenameEditsTheTreeNodeInPlace)
{
    TKVSubData* chp = NamedNode(600, dh::Chp);
    ASSERT_NE(chp, nullptr);
    Click(chp);
    TKVBaseForm* form = ActiveDataForm(Alt());
    ASSERT_NE(form, nullptr);
    QAction* rename = form->MenuItem(QStringLiteral("RenameItem"));
    ASSERT_NE(rename, nullptr);
    rename->trigger();
    QTreeView* tree = View()->DataTree();
    EXPECT_TRUE(tree->isVisible());
    auto* editor = tree->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "no in-place editor";
    EXPECT_EQ(editor->text(), dh::Chp);
    editor->setText(QStringLiteral("Gas engine"));
    {
        test::TNoModalGuard noDialog;
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    EXPECT_EQ(chp->GetName(), QStringLiteral("Gas engine"));
    EXPECT_EQ(chp->BaseData()->GetDataName(), QStringLiteral("Gas engine"));
    EXPECT_EQ(TreeText(chp), QStringLiteral("Gas engine"));
    EXPECT_EQ(GasPurchase(), QStringLiteral("Input(Gas engine;Boiler;Gas)"));

    TKVSubData* top = Alt().SubDataById(600);
    const QString topName = top->GetName();
    EXPECT_FALSE(View()->DataTreeModel()->flags(View()->DataTreeModel()->IndexOf(top)) & Qt::ItemIsEditable);
    EXPECT_FALSE(View()->DataTreeModel()->setData(View()->DataTreeModel()->IndexOf(top), QStringLiteral("Units")));
    EXPECT_EQ(top->GetName(), topName);

    SaveCloseReopen();
    EXPECT_NE(NamedNode(600, QStringLiteral("Gas engine")), nullptr);
}

}  // namespace
}  // namespace kx
