// The economy's category windows in the started program: which categories each module
// shows, the payment categories' add commands (a payment opened in the payment editor's
// dialog, a group without one), the investments heading's menu, and a payment loaded
// from its single-item file shown by the payment editor.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "ecoforms/ui/EcoCategoryForms.h"
#include "ecoforms/ui/Economy.h"
#include "economy/EconomyData.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

class EcoCategoryForms : public MainWindowFiles {
protected:
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    static void SelectModule(int32_t Code)
    {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&Alt());
        TProjectID* pid = GetProjectIDCalc()->GetData();
        pid->SetDesignModuleSelected(Code == 1);
        pid->SetInvestModuleSelected(Code == 2);
        pid->SetOperationModuleSelected(Code == 3);
        pid->SetBudgetModuleSelected(Code == 5);
        Alt().InitializeDataTree(true);
    }
    static QStringList CategoryClasses()
    {
        QStringList r;
        TKVSubData* eco = Alt().SubDataById(800);
        for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i) r << eco->SubData().Items(i).FormClassName;
        return r;
    }
    static TKVSubData* Category(const char* FormClass)
    {
        TKVSubData* eco = Alt().SubDataById(800);
        for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i)
            if (eco->SubData().Items(i).FormClassName == QLatin1String(FormClass)) return &eco->SubData().Items(i);
        return nullptr;
    }
    TKVBaseForm* Click(TKVSubData* Node)
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        EXPECT_NE(dm, nullptr);
        EXPECT_NE(Node, nullptr);
        if (!dm || !Node) return nullptr;
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        EXPECT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
        // A category node has no page of its own: its window serves the item menu.
        TKVBaseForm* shown = ActiveDataForm(Alt());
        return shown && shown->FKVSubData == Node ? shown : DataTreeMenuForm();
    }
    static bool Visible(TKVBaseForm* Form, const char* Entry)
    {
        Form->SetUpMenuLocal();
        QAction* a = Form->MenuItem(QLatin1String(Entry));
        return a && a->isVisible();
    }
};

TEST_F(EcoCategoryForms, CategoriesFollowTheSelectedModule)
{
    const QStringList all{"TEcoRevenuesBaseForm", "TEcoOperExpBaseForm", "TEcoInvestBaseForm", "TEcoFinanceBaseForm"};
    struct TCase {
        int32_t Module;
        bool Money;  // investments and financing shown
    };
    for (const TCase& c : {TCase{1, false}, TCase{3, false}, TCase{2, true}, TCase{5, true}}) {
        SelectModule(c.Module);
        const QStringList got = CategoryClasses();
        for (const QString& f : all) {
            const bool expected = c.Money || (!f.contains(QLatin1String("Invest")) && !f.contains(QLatin1String("Finance")));
            EXPECT_EQ(got.contains(f), expected) << c.Module << " " << f.toStdString();
        }
    }
}

TEST_F(EcoCategoryForms, PaymentCategoriesAddAPaymentInTheDialogAndAGroupWithout)
{
    SelectModule(5);
    for (const char* cls : {"TEcoRevenuesBaseForm", "TEcoOperExpBaseForm"}) {
        SCOPED_TRACE(cls);
        TKVSubData* cat = Category(cls);
        ASSERT_NE(cat, nullptr);
        TKVBaseForm* form = Click(cat);
        ASSERT_NE(dynamic_cast<TEcoPaymentCategoryForm*>(form), nullptr);
        EXPECT_EQ(form->FormClassName(), QLatin1String(cls));
        EXPECT_EQ(form->EditBtn->text(), QStringLiteral("Add new payment/payment group"));
        EXPECT_TRUE(Visible(form, "AddPaymentItem"));
        EXPECT_TRUE(Visible(form, "AddPaymentGroupItem"));
        EXPECT_TRUE(Visible(form, "LoadItem"));
        for (const char* hidden : {"AddItem", "CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
            EXPECT_FALSE(Visible(form, hidden)) << hidden;
        QString firstShown;
        for (QAction* a : form->PopupMenu()->actions())
            if (a->isVisible() && !a->isSeparator() && firstShown.isEmpty()) firstShown = a->objectName();
        EXPECT_EQ(firstShown, QStringLiteral("AddPaymentItem"));

        const int32_t before = cat->SubData().Count();
        bool inEditor = false;
        test::DriveModal([&](QWidget* Dialog) {
            inEditor = Dialog->findChild<TEconomy*>() != nullptr;
            test::ClickButton(Dialog, QStringLiteral("OK"));
        });
        form->MenuItem(QStringLiteral("AddPaymentItem"))->trigger();
        EXPECT_TRUE(inEditor) << "the new payment opens in the payment editor's dialog";
        ASSERT_EQ(cat->SubData().Count(), before + 1);
        auto* payment = dynamic_cast<TEconomyData*>(cat->SubData().Items(before).BaseData());
        ASSERT_NE(payment, nullptr);
        // Names are unique in the tree: the second category's payment is numbered.
        EXPECT_EQ(payment->GetDataName().section(QLatin1Char('_'), 0, 0), QStringLiteral("Payment"));
        EXPECT_EQ(payment->PaymentType(), ptPayment);
        EXPECT_EQ(cat->SubData().Items(before).FormClassName, QStringLiteral("TEconomy"));

        {
            test::TNoModalGuard noDialog;
            form->MenuItem(QStringLiteral("AddPaymentGroupItem"))->trigger();
        }
        ASSERT_EQ(cat->SubData().Count(), before + 2);
        auto* group = dynamic_cast<TEconomyData*>(cat->SubData().Items(before + 1).BaseData());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetDataName().section(QLatin1Char('_'), 0, 0), QStringLiteral("Payment group"));
        EXPECT_EQ(group->PaymentType(), ptPaymentGroup);
    }
}

TEST_F(EcoCategoryForms, InvestmentsHeadingAddsInvestments)
{
    SelectModule(2);
    auto* form = dynamic_cast<TEcoInvestBaseForm*>(Click(Category("TEcoInvestBaseForm")));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->EditBtn->text(), QStringLiteral("Add new investment"));
    EXPECT_EQ(form->DefDataClassName, QStringLiteral("TInvestmentData"));
    EXPECT_EQ(form->DefFormClassName, QStringLiteral("TEconomyInvestmentform"));
    EXPECT_EQ(form->FileExt, QStringLiteral("eiv"));
    EXPECT_TRUE(Visible(form, "AddItem"));
    EXPECT_TRUE(Visible(form, "LoadItem"));
    for (const char* hidden : {"CopyItem", "RenameItem", "DeleteItem", "SaveItem"}) EXPECT_FALSE(Visible(form, hidden)) << hidden;
}

TEST_F(EcoCategoryForms, PaymentLoadedFromItsFileOpensInThePaymentEditor)
{
    SelectModule(1);
    TKVSubData* revenues = Category("TEcoRevenuesBaseForm");
    TKVSubData* opex = Category("TEcoOperExpBaseForm");
    ASSERT_NE(revenues, nullptr);
    ASSERT_NE(opex, nullptr);
    auto* source = dynamic_cast<TEcoPaymentCategoryForm*>(Click(revenues));
    ASSERT_NE(source, nullptr);
    TKVBaseData* made = source->AddPaymentGroupItemClick();
    ASSERT_NE(made, nullptr);
    made->SetDataName(QStringLiteral("Heat sales"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("heat.eco"));
    Alt().SaveData(Alt().GetSubData(made), file);
    TKVSubData* loaded =
        Alt().LoadData(opex, file, true, true, QStringLiteral("TEconomyData"), QStringLiteral("TEconomy"), false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->BaseData()->GetDataName(), QStringLiteral("Heat sales"));
    EXPECT_NE(dynamic_cast<TEconomy*>(Click(loaded)), nullptr);
}

}  // namespace
}  // namespace kx
