// The environment branch's windows in the started program: the "Environment" root window
// (one "Emission type" beside the methods node, the standard types only in an empty node)
// and the emission item window (the unit group of an emission type read and written, the
// controls an emission never shows, its "Add new emission" command).
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "ecoforms/ui/EnvironmentForms.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"

#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Runs the environment windows inside the started main window and checks both what they show and
// what they write back. Tests work on one alternative, the first in KVMainList(), and on its node
// 750, under which emission types are created. A test takes a node through Click, which selects it
// in the data tree and hands back the form that came up, then works that form's button, menu
// entries or controls and reads the result from the nodes and their TEnvironmentdata. NewType
// builds emission types straight in the data, so a test can open a window on known units.
class EnvironmentWindows : public MainWindowFiles {
protected:
    void SetUp() override
    {
        // The base goes first because Alt() reads entry 0 of KVMainList(), which has to exist
        // before it can be made the current one.
        MainWindowFiles::SetUp();
        SetCurrentKVMain(&Alt());
    }
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    static TKVSubData* Root() { return Alt().SubDataById(750); }
    // Returns the active data form when it really belongs to Node, otherwise DataTreeMenuForm(),
    // so callers cast the result to the form class they expect and assert on it. A null Node gives
    // null without a failure recorded here; the caller's ASSERT_NE reports it.
    TKVBaseForm* Click(TKVSubData* Node)
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot
        // stand in a function that returns one; hence the separate null check below.
        EXPECT_NE(dm, nullptr);
        if (!dm || !Node) return nullptr;
        // Nodes may have been added or deleted directly in the data since the last click, so tree
        // and model are brought up to date before the index is looked up.
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        EXPECT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        // The click handler is called directly, so clicking a node that is already the current one
        // still counts. The empty-root test relies on this when it clicks the same root twice.
        dm->TreeView1Click();
        TKVBaseForm* shown = ActiveDataForm(Alt());
        return shown && shown->FKVSubData == Node ? shown : DataTreeMenuForm();
    }
    // Has the form set up its local menu first, so the answer reflects the present state of the
    // node. An entry the form does not have reads as not visible, just like a hidden one.
    static bool Visible(TKVBaseForm* Form, const char* Entry)
    {
        Form->SetUpMenuLocal();
        QAction* a = Form->MenuItem(QLatin1String(Entry));
        return a && a->isVisible();
    }
    static QStringList ChildNames(TKVSubData* Node)
    {
        QStringList r;
        for (int32_t i = 0; i < Node->SubData().Count(); ++i) r << Node->SubData().Items(i).GetName();
        return r;
    }
    // An emission type below "Environment" with the given units.
    static TEnvironmentdata& NewType(const char* Name, TEmissionUnit In, TEmissionUnit Out, const QString& User,
                                     TEmissionInputTypes Kind)
    {
        auto* t = dynamic_cast<TEnvironmentdata*>(Alt().NewData(Root(), 3, true, QString(), QLatin1String(Name),
                                                                QStringLiteral("TEnvironmentdata"),
                                                                QStringLiteral("TEnvironmentfrm")));
        EXPECT_NE(t, nullptr);
        t->SetDefEmisUnitInput(In);
        t->SetDefEmisUnitOutput(Out);
        t->SetUserdefinedEmissionUnit(User);
        t->SetEmissionInputTypes(Kind);
        return *t;
    }
};

// The root starts with one child, the methods node, so it does not count as empty: the button and
// the menu command each add a single type, taking the count from 1 to 2 to 3.
TEST_F(EnvironmentWindows, RootBesideTheMethodsNodeAddsOneEmissionTypeWithoutUnits)
{
    TKVSubData* root = Root();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(ChildNames(root), QStringList{QStringLiteral("CO2 and PEF intensity calculation")});
    auto* form = dynamic_cast<TEnvironmentBaseFrm*>(Click(root));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->EditBtn->text(), QStringLiteral("Add new emission type"));
    for (const char* hidden : {"AddItem", "CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
        EXPECT_FALSE(Visible(form, hidden)) << hidden;
    ASSERT_TRUE(Visible(form, "AddEnvironmentgroup1"));
    EXPECT_EQ(form->MenuItem(QStringLiteral("AddEnvironmentgroup1"))->text(), QStringLiteral("Add Emission type "));

    // Painting a node that has a child creates nothing.
    form->repaint();
    // Lets queued events run as well, so that a child created late by the painting would show in
    // the count.
    QApplication::processEvents();
    ASSERT_EQ(root->SubData().Count(), 1);

    {
        test::TNoModalGuard noDialog;
        form->EditBtn->click();
    }
    ASSERT_EQ(root->SubData().Count(), 2);
    TKVSubData& made = root->SubData().Items(1);
    EXPECT_EQ(made.GetName(), QStringLiteral("Emission type"));
    EXPECT_EQ(made.FormClassName, QStringLiteral("TEnvironmentfrm"));
    auto* type = dynamic_cast<TEnvironmentdata*>(made.BaseData());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->PaymentType(), ptEnvironmentGroup);
    EXPECT_EQ(type->DefEmisUnitInput(), mDum);
    EXPECT_EQ(type->DefEmisUnitOutput(), mDum);

    form->MenuItem(QStringLiteral("AddEnvironmentgroup1"))->trigger();
    ASSERT_EQ(root->SubData().Count(), 3);
    // A name may carry a suffix after an underscore, so only the part before the first one is
    // compared: "Emission type_1" would give "Emission type", and a name without an underscore is
    // compared whole.
    EXPECT_EQ(root->SubData().Items(2).GetName().section(QLatin1Char('_'), 0, 0), QStringLiteral("Emission type"));
}

TEST_F(EnvironmentWindows, AnEmptyRootGetsTheStandardTypesOnce)
{
    TKVSubData* root = Root();
    ASSERT_NE(root, nullptr);
    auto* form = dynamic_cast<TEnvironmentBaseFrm*>(Click(root));
    ASSERT_NE(form, nullptr);
    // The methods node is the sole child, so deleting it leaves the root empty, which is the
    // condition for the standard types.
    Alt().DelData(&root->SubData().Items(0), false);
    ASSERT_EQ(root->SubData().Count(), 0);

    // Taking up the empty node (it has no page to paint in the data view) fills it.
    ASSERT_EQ(Click(root), form);
    QApplication::processEvents();
    form->CreateStandardTypes();  // the node has children now: nothing more
    ASSERT_EQ(ChildNames(root), (QStringList{QStringLiteral("CO2"), QStringLiteral("NOx"), QStringLiteral("SO2")}));
    EXPECT_EQ(dynamic_cast<TEconomyData*>(root->BaseData())->PaymentType(), ptEnvironmentGroup);
    // Rows follow the order of the children checked above, so row i belongs to child i: row 0 is
    // CO2, entered in kg and given out in tons.
    const struct {
        TEmissionUnit In, Out;
    } units[] = {{mKg, mTon}, {mGram, mKg}, {mGram, mKg}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TKVSubData& n = root->SubData().Items(i);
        EXPECT_EQ(n.BaseID(), 751);
        EXPECT_EQ(n.FormClassName, QStringLiteral("TEnvironmentfrm"));
        auto* t = dynamic_cast<TEnvironmentdata*>(n.BaseData());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->PaymentType(), ptEnvironmentGroup);
        EXPECT_EQ(t->DefEmisUnitInput(), units[i].In);
        EXPECT_EQ(t->DefEmisUnitOutput(), units[i].Out);
        EXPECT_TRUE(t->UserdefinedEmissionUnit().isEmpty());
    }

    // "Add new emission type" in an emptied node gives the standard types too.
    while (root->SubData().Count() > 0) Alt().DelData(&root->SubData().Items(0), false);
    form->AddPaymentGroupItemClick();
    EXPECT_EQ(ChildNames(root), (QStringList{QStringLiteral("CO2"), QStringLiteral("NOx"), QStringLiteral("SO2")}));
}

TEST_F(EnvironmentWindows, EmissionTypeShowsAndWritesTheUnitOfItsAmounts)
{
    // One stored state of a type and what its window must show for it. Radio is 0 for mass and 1
    // for user-defined; a combo box index of -1 means nothing is selected, which is what a stored
    // mDum gives.
    struct Case {
        const char* Name;
        TEmissionUnit In, Out;
        const char* User;
        TEmissionInputTypes Kind;
        int Radio, InIndex, OutIndex;
        const char* Edit;
    };
    // A stored mDum shows the user-defined text even while "Mass" is stored as the kind;
    // one window serves them all, and nothing of the type shown before stays in it.
    const Case cases[] = {
        {"CO2", mKg, mTon, "", etMass, 0, 1, 2, ""},
        {"Odour", mDum, mDum, "OU", etMass, 0, -1, -1, "OU"},
        {"Dust", mDum, mDum, "m3", etUserdefined, 1, -1, -1, "m3"},
        {"Lead", mMioTon, mDum, "", etMass, 0, 4, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each pass adds another type beside the earlier ones and shows it after them. "Lead"
        // follows "Dust", for example, so its empty text also proves that "m3" has gone from the
        // edit.
        TEnvironmentdata& t = NewType(c.Name, c.In, c.Out, QLatin1String(c.User), c.Kind);
        TKVSubData* node = Alt().GetSubData(&t);
        auto* f = dynamic_cast<TEnvironmentfrm*>(Click(node));
        ASSERT_NE(f, nullptr);
        // isHidden() tells whether the control itself was hidden, whatever the state of its
        // parents, so the check does not depend on the window being on screen.
        EXPECT_FALSE(f->gbEmissiongroup->isHidden());
        EXPECT_EQ(f->gbEmissiongroup->title(), node->GetName() + QStringLiteral("  - Unit of amount"));
        EXPECT_EQ(f->rgEmissionType->checkedId(), c.Radio);
        EXPECT_EQ(f->cboEmisInput->currentIndex(), c.InIndex);
        EXPECT_EQ(f->cboEmisOutput->currentIndex(), c.OutIndex);
        EXPECT_EQ(f->edEmissionUnitUserdefined->text(), QLatin1String(c.Edit));
        // Visibility follows the radio button alone, not the stored units. "Odour" has radio 0, so
        // the combo box stays visible with nothing selected, while the edit holds "OU" but is
        // hidden.
        EXPECT_EQ(f->cboEmisInput->isHidden(), c.Radio != 0);
        EXPECT_EQ(f->edEmissionUnitUserdefined->isHidden(), c.Radio != 1);
        EXPECT_EQ(f->EditBtn->text(), QStringLiteral("Add new emission"));
        EXPECT_EQ(f->EditBtn->x(), 185);
    }

    // "User defined" stores both units as mDum; "Mass" clears the text.
    TEnvironmentdata& t = NewType("NH3", mGram, mKg, QString(), etMass);
    auto* f = dynamic_cast<TEnvironmentfrm*>(Click(Alt().GetSubData(&t)));
    ASSERT_NE(f, nullptr);
    // The click has to swap the input controls at once; the stored type is examined only after
    // SetData.
    f->rgEmissionType->button(1)->click();
    EXPECT_TRUE(f->cboEmisInput->isHidden());
    EXPECT_FALSE(f->edEmissionUnitUserdefined->isHidden());
    f->edEmissionUnitUserdefined->setText(QStringLiteral("mol"));
    f->SetData();
    EXPECT_EQ(t.EmissionInputTypes(), etUserdefined);
    EXPECT_EQ(t.UserdefinedEmissionUnit(), QStringLiteral("mol"));
    EXPECT_EQ(t.DefEmisUnitInput(), mDum);
    EXPECT_EQ(t.DefEmisUnitOutput(), mDum);

    f->Editing = true;  // taken over again
    f->rgEmissionType->button(0)->click();
    // Positions 3 and 4 of the two lists must come back as m1000Ton and mMioTon. Different
    // positions for input and output would reveal a mix-up of the two boxes.
    f->cboEmisInput->setCurrentIndex(3);
    f->cboEmisOutput->setCurrentIndex(4);
    f->SetData();
    EXPECT_EQ(t.EmissionInputTypes(), etMass);
    EXPECT_TRUE(t.UserdefinedEmissionUnit().isEmpty());
    EXPECT_EQ(t.DefEmisUnitInput(), m1000Ton);
    EXPECT_EQ(t.DefEmisUnitOutput(), mMioTon);
}

// Emissions sit one level below their type and use the same data and form classes; the payment
// type tells them apart, ptEnvironment here against ptEnvironmentGroup for a type.
TEST_F(EnvironmentWindows, EmissionTypeAddsEmissionsThatNeverShowUnitsPriceDevelopmentOrStrategy)
{
    TEnvironmentdata& t = NewType("CO2", mKg, mTon, QString(), etMass);
    TKVSubData* node = Alt().GetSubData(&t);
    auto* f = dynamic_cast<TEnvironmentfrm*>(Click(node));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(Visible(f, "AddItem"));
    EXPECT_EQ(f->MenuItem(QStringLiteral("AddItem"))->text(), QStringLiteral("Add new emission"));
    EXPECT_FALSE(Visible(f, "Insertnewpayment1"));
    EXPECT_FALSE(Visible(f, "Insertnewpaymentgroup1"));

    // Set inside the callback once the form has been found. A failed ASSERT in there leaves only
    // the lambda, so this flag is how the test body learns that the dialog came up with the right
    // form.
    bool checked = false;
    // Has to be in place before the menu entry is triggered, because the dialog opens during the
    // trigger and needs someone to answer it.
    test::DriveModal([&](QWidget* Dialog) {
        auto* e = Dialog->findChild<TEnvironmentfrm*>();
        ASSERT_NE(e, nullptr);
        checked = true;
        EXPECT_TRUE(e->gbEmissiongroup->isHidden());
        EXPECT_TRUE(e->rgrDevelopmentOfUnitPrice->isHidden());
        EXPECT_TRUE(e->gbIndexSpecification->isHidden());
        EXPECT_TRUE(e->lblPaymentConcernsPeriod->isHidden());
        EXPECT_TRUE(e->gbIncludeInStrategy->isHidden());
        EXPECT_FALSE(e->teFormular->isHidden());
        // Closes the dialog by accepting it, after which the new emission is expected to be kept
        // as the type's single child.
        test::ClickButton(Dialog, QStringLiteral("OK"));
    });
    f->MenuItem(QStringLiteral("AddItem"))->trigger();
    EXPECT_TRUE(checked) << "the new emission opens in its window's dialog";
    ASSERT_EQ(node->SubData().Count(), 1);
    TKVSubData& item = node->SubData().Items(0);
    EXPECT_EQ(item.GetName().section(QLatin1Char('_'), 0, 0), QStringLiteral("New Emission"));
    EXPECT_EQ(item.FormClassName, QStringLiteral("TEnvironmentfrm"));
    auto* e = dynamic_cast<TEnvironmentdata*>(item.BaseData());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->PaymentType(), ptEnvironment);
    // Its own window hides the same controls.
    auto* w = dynamic_cast<TEnvironmentfrm*>(Click(&item));
    ASSERT_NE(w, nullptr);
    // The unit group was meant for the type clicked earlier in this test; for the emission it must
    // be hidden, in the data view as in the dialog.
    EXPECT_TRUE(w->gbEmissiongroup->isHidden());
    EXPECT_TRUE(w->rgrDevelopmentOfUnitPrice->isHidden());
    EXPECT_TRUE(w->gbIncludeInStrategy->isHidden());
}

}  // namespace
}  // namespace kx
