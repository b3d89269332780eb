// The environment grid in the started program: opened from the "Environment" entry of the
// left-side menu, its rows (the methods' category with a method, an emission type with an
// emission), the "Method" column first in the second band and offered on method rows only,
// the columns emissions never show, edits applied (the method alone on a method row) and
// the ribbon's add commands.
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "ecoforms/ui/EnvironMethodsForm.h"
#include "ecoforms/ui/EnvironmentForms.h"
#include "ecoforms/ui/KXDataOverviewEnvironmentForm.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "tests/app/MainWindowFilesFixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Puts three nodes of its own into the started program's first alternative before each test: the
// method "Heat CO2" under the first child of node 750, the emission type "CO2" directly under 750
// and the emission "Stack" under that type. Tests find grid rows by these names, so renaming a
// node here means changing the tests too. The helpers take the grid that Open() returns and work
// on its model or its widgets.
class StartedEnvironmentGrid : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FForm->resize(1500, 900);
        // Declared before the current alternative is changed, so the guard lives until SetUp
        // returns and spans all three NewData calls.
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&Alt());
        Method = dynamic_cast<TEnvirMethodsData*>(Alt().NewData(MethodsNode(), 0, true, QString(),
                                                                QStringLiteral("Heat CO2"),
                                                                QStringLiteral("TEnvirMethodsData"),
                                                                QStringLiteral("TEnvironMethodsform")));
        // A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body but still
        // runs TearDown.
        ASSERT_NE(Method, nullptr);
        // The starting method has to differ from the "PEF calculation Credit method" picked in the
        // Apply test, or that change could not be seen.
        Method->SetEnvirMethod(enmCO2Carnot);
        Method->SetenvMethodFormula(QStringLiteral("(Input(Boiler;Gas))/(Demand(Town))"));
        Type = dynamic_cast<TEnvironmentdata*>(Alt().NewData(Root(), 3, true, QString(), QStringLiteral("CO2"),
                                                             QStringLiteral("TEnvironmentdata"),
                                                             QStringLiteral("TEnvironmentfrm")));
        ASSERT_NE(Type, nullptr);
        Emission = dynamic_cast<TEnvironmentdata*>(Alt().NewData(Alt().GetSubData(Type), 2, true, QString(),
                                                                 QStringLiteral("Stack"),
                                                                 QStringLiteral("TEnvironmentdata"),
                                                                 QStringLiteral("TEnvironmentfrm")));
        ASSERT_NE(Emission, nullptr);
        // A node under a type is a single emission, ptEnvironment. A type directly under 750 is a
        // ptEnvironmentGroup, as the ribbon test checks.
        ASSERT_EQ(Emission->PaymentType(), ptEnvironment);
        // Creating the nodes may have marked the alternative as changed. With the mark reset, a
        // true DataChanged() in the Apply test comes from what that test did.
        Alt().ResetDataChanged();
    }
    void TearDown() override
    {
        // The overview windows go first, while the main window and the alternative they show have
        // not yet been taken down by the base fixture.
        OverviewFormRegister().ClearOverviewForms();
        MainWindowFiles::TearDown();
    }
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    // Looked up on each call, not stored. MethodsNode() relies on the methods' category being the
    // first child of this node, which no longer holds once the ribbon test has deleted the
    // children.
    static TKVSubData* Root() { return Alt().SubDataById(750); }
    static TKVSubData* MethodsNode() { return &Root()->SubData().Items(0); }
    // Opens the grid the way a user does, through the left-side menu, and returns null if the
    // active grid is of another class. Tests therefore assert the result before they use it.
    TKXDataOverviewEnvironmentForm* Open()
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        dm->UpdateDataTree();
        // The entry is found by its SubId, not by its caption or position. The false stands for a
        // click without Ctrl.
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == 750) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        // Runs the event loop for 400 ms, so that work started by the click can finish before the
        // active grid is asked for.
        QTest::qWait(400);
        TKXDataOverviewBaseForm* grid = dm->OverviewHost()->ActiveGrid();
        // The button is pressed just for a grid that is not expanded yet, so one that opens
        // expanded is left as it is.
        if (grid && grid->imgExpand && !grid->Expanded()) grid->imgExpand->click();
        return dynamic_cast<TKXDataOverviewEnvironmentForm*>(grid);
    }
    // Returns the first row whose name cell equals Name, or null. The match is exact: "CO2" finds
    // neither "Heat CO2" nor "CO2 and PEF intensity calculation", which come earlier in the grid.
    static TKXOverviewRow* Row(TKXDataOverviewBaseForm* G, const QString& Name)
    {
        for (TKXOverviewRow* r : G->Grid()->Model()->AllRows())
            if (r->Value(G->colName).toString() == Name) return r;
        return nullptr;
    }
    // Asks the model for the display role, so the result is the text a cell presents and not the
    // value stored in the row.
    static QString Shown(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        return m->data(m->IndexOf(Row(G, Name), Col), Qt::DisplayRole).toString();
    }
    static bool Editable(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        return m->flags(m->IndexOf(Row(G, Name), Col)) & Qt::ItemIsEditable;
    }
    // Edits a method cell through its real editor: one click opens the combo box, its entries are
    // compared with MethodTexts(), then the entry is selected and confirmed with Return. A failed
    // ASSERT here ends this helper but not the test that called it.
    static void Choose(TKXDataOverviewBaseForm* G, const QString& Name, int Col, const QString& Entry)
    {
        TKXOverviewTreeList* tl = G->Grid();
        const QModelIndex i = tl->Model()->IndexOf(Row(G, Name), Col);
        // visualRect gives viewport coordinates, so a cell scrolled out of view would be clicked
        // outside the viewport and missed.
        tl->scrollTo(i);
        QTest::mouseClick(tl->viewport(), Qt::LeftButton, Qt::NoModifier, tl->visualRect(i).center());
        // Null here means that the single click opened no combo box in the cell.
        auto* c = qobject_cast<QComboBox*>(tl->indexWidget(i));
        ASSERT_NE(c, nullptr) << Name.toStdString() << " " << Col;
        QStringList offered;
        for (int k = 0; k < c->count(); ++k) offered << c->itemText(k);
        EXPECT_EQ(offered, dynamic_cast<TKXDataOverviewEnvironmentForm*>(G)->MethodTexts());
        // findText returns -1 for an unknown entry and the box is then left without a selection,
        // which the next check catches before anything is confirmed.
        c->setCurrentIndex(c->findText(Entry));
        ASSERT_GE(c->currentIndex(), 0) << Entry.toStdString();
        QTest::keyClick(c, Qt::Key_Return);
        // Lets events queued by the Return key run, so the edit has reached the grid before the
        // caller goes on.
        QApplication::processEvents();
    }
    // Writes straight to the model without an editor. The result of setData is not looked at, so a
    // refused value shows up in the caller's later checks.
    static void Set(TKXDataOverviewBaseForm* G, const QString& Name, int Col, const QVariant& V)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        m->setData(m->IndexOf(Row(G, Name), Col), V, Qt::EditRole);
    }
    // The caption alone is not enough, as "Emission type" occurs in both "Add new" and "Load". For
    // each button with the caption, the parents are climbed until a ribbon group with the wanted
    // name is met. Null means there is no such button, which the ribbon test also uses to prove an
    // absence.
    static QToolButton* RibbonButton(TKXDataOverviewBaseForm* G, const char* Group, const char* Caption)
    {
        for (QToolButton* b : G->OwnRibbonButtons()) {
            if (b->text() != QLatin1String(Caption)) continue;
            for (QWidget* p = b->parentWidget(); p; p = p->parentWidget())
                if (auto* g = qobject_cast<TKXRibbonGroup*>(p); g && g->Caption() == QLatin1String(Group)) return b;
        }
        return nullptr;
    }

    // Set by SetUp and not deleted by this class. The ribbon test deletes all children of node 750
    // near its end, so these pointers must not be used after that.
    TEnvirMethodsData* Method = nullptr;
    TEnvironmentdata* Type = nullptr;
    TEnvironmentdata* Emission = nullptr;
};

TEST_F(StartedEnvironmentGrid, ListsTheMethodsAndEmissionsWithTheMethodColumnForMethodsOnly)
{
    TKXDataOverviewEnvironmentForm* g = Open();
    ASSERT_NE(g, nullptr) << "the Environment entry opens its own grid";
    QStringList names;
    for (TKXOverviewRow* r : g->Grid()->Model()->AllRows()) names << r->Value(g->colName).toString();
    // Rows come depth first: the category and its method, then the type and its emission. Node 750
    // itself gets no row.
    EXPECT_EQ(names, (QStringList{"CO2 and PEF intensity calculation", "Heat CO2", "CO2", "Stack"}));

    EXPECT_EQ(Shown(g, "Heat CO2", g->colMethod), "CO2 calculation Carnot method");
    EXPECT_TRUE(Editable(g, "Heat CO2", g->colMethod));
    for (const char* other : {"CO2 and PEF intensity calculation", "CO2", "Stack"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(Shown(g, other, g->colMethod), "");
        EXPECT_FALSE(Editable(g, other, g->colMethod));
    }
    // No cell of a method row but its method (and name) is applied, so none other is offered.
    for (int col : {g->colPaymentConcerns, g->colProductionDetails, g->colType, g->colQuantifiedBy, g->colFuel,
                    g->colFormula, g->colPrice, g->colPerUnit})
        EXPECT_FALSE(Editable(g, "Heat CO2", col)) << col;
    // The counterpart to the loop above: the price cell can be edited on an emission, so the
    // refusals on the method row are not caused by a grid that is read-only throughout.
    EXPECT_TRUE(Editable(g, "Stack", g->colPrice));

    TKXOverviewModel* m = g->Grid()->Model();
    EXPECT_EQ(m->Column(g->colPaymentConcerns).Caption, "Emission concerns");
    EXPECT_EQ(m->Column(g->colPrice).Caption, "Amount per unit");
    QHeaderView* h = g->Grid()->header();
    // Visual indexes give the order on screen, which can differ from the column numbers. If Method
    // stands at 5, "Emission concerns" has to stand at 6.
    EXPECT_EQ(h->visualIndex(g->colMethod) + 1, h->visualIndex(g->colPaymentConcerns)) << "Method stands first";
    // Bands count from zero, so 1 is the second band.
    EXPECT_EQ(m->Column(g->colMethod).Band, 1);
    for (int col : {g->colIncludedInStrategy, g->colDevelopment, g->colPeriodFrom, g->colPeriodTo, g->colDelayed})
        EXPECT_TRUE(g->Grid()->isColumnHidden(col)) << col;
}

// Edits three rows of different kinds and applies them with one click, checking the data objects
// before and after it.
TEST_F(StartedEnvironmentGrid, ApplyChangesOnlyTheMethodOfAMethodRowAndNamesAndPricesOfEmissions)
{
    TKXDataOverviewEnvironmentForm* g = Open();
    ASSERT_NE(g, nullptr);
    Choose(g, "Heat CO2", g->colMethod, "PEF calculation Credit method");
    Set(g, "CO2", g->colName, "Carbon dioxide");
    Set(g, "Stack", g->colPrice, 2.5);
    EXPECT_EQ(Method->EnvirMethod(), enmCO2Carnot) << "nothing before Apply";
    g->btApplyChanges->click();
    // No pending cell may remain, so each of the three edits has been taken over and none is left
    // for a second Apply.
    EXPECT_EQ(g->ChangedCells().Count(), 0);
    EXPECT_EQ(Method->EnvirMethod(), enmPEFCredit);
    EXPECT_EQ(Method->envMethodFormula(), "(Input(Boiler;Gas))/(Demand(Town))")
        << "the formula waits for the method window";
    EXPECT_EQ(Type->GetDataName(), "Carbon dioxide");
    // 2.5 has an exact binary form, so storing the amount as a float loses nothing.
    EXPECT_FLOAT_EQ(Emission->Amount(), 2.5f);
    EXPECT_TRUE(Alt().DataChanged());
}

TEST_F(StartedEnvironmentGrid, RibbonAddsEmissionTypesAndMethods)
{
    TKXDataOverviewEnvironmentForm* g = Open();
    ASSERT_NE(g, nullptr);
    for (const char* group : {"Add new", "Load"})
        for (const char* caption : {"Emission type", "CO2 and PEF intensity calculation"})
            EXPECT_NE(RibbonButton(g, group, caption), nullptr) << group << " " << caption;
    EXPECT_EQ(RibbonButton(g, "Add new", "Revenues Payment"), nullptr) << "not the economy grid's buttons";

    QString window;
    // Cancel in the new type's window leaves no half-made type behind.
    const int32_t before = Root()->SubData().Count();
    // Set up before the click, because the click does not return until the modal window has been
    // closed.
    test::DriveModal([&](QWidget* Dialog) { test::ClickButton(Dialog, QStringLiteral("Cancel")); });
    RibbonButton(g, "Add new", "Emission type")->click();
    EXPECT_EQ(Root()->SubData().Count(), before);
    test::DriveModal([&](QWidget* Dialog) {
        window = Dialog->findChild<TEnvironmentfrm*>() ? "emission" : "";
        test::ClickButton(Dialog, QStringLiteral("OK"));
    });
    RibbonButton(g, "Add new", "Emission type")->click();
    EXPECT_EQ(window, "emission") << "the new type opens in the emission window";
    ASSERT_EQ(Root()->SubData().Count(), 3);
    TKVSubData& type = Root()->SubData().Items(2);
    // The name may carry a suffix after an underscore: "New Emission type_1" is cut to "New
    // Emission type" before the comparison.
    EXPECT_EQ(type.GetName().section(QLatin1Char('_'), 0, 0), "New Emission type");
    EXPECT_EQ(type.FormClassName, "TEnvironmentfrm");
    auto* t = dynamic_cast<TEnvironmentdata*>(type.BaseData());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->PaymentType(), ptEnvironmentGroup);

    test::DriveModal([&](QWidget* Dialog) {
        window = Dialog->findChild<TEnvironMethodsform*>() ? "method" : "";
        test::ClickButton(Dialog, QStringLiteral("OK"));
    });
    RibbonButton(g, "Add new", "CO2 and PEF intensity calculation")->click();
    EXPECT_EQ(window, "method");
    // "Heat CO2" from SetUp is item 0, so the new method is item 1.
    ASSERT_EQ(MethodsNode()->SubData().Count(), 2);
    EXPECT_NE(dynamic_cast<TEnvirMethodsData*>(MethodsNode()->SubData().Items(1).BaseData()), nullptr);

    // An "Environment" without children gets the standard types.
    while (Root()->SubData().Count() > 0) Alt().DelData(&Root()->SubData().Items(0), false);
    // With no child left, the call adds three types at once where the button above added a single
    // "New Emission type". The methods' category is gone as well, so MethodsNode() would now
    // return the new "CO2".
    g->AddEmissionType();
    QStringList names;
    for (int32_t i = 0; i < Root()->SubData().Count(); ++i) names << Root()->SubData().Items(i).GetName();
    EXPECT_EQ(names, (QStringList{"CO2", "NOx", "SO2"}));
    EXPECT_EQ(Root()->SubData().Items(0).BaseID(), 751);
}

}  // namespace
}  // namespace kx
