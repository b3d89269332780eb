// The compare overview: the rows of the differences between the alternatives, built in
// the started program's project with alternatives made by the main window's "Create
// alternative", and the window that shows them.
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "compare/CompareOverview.h"
#include "compare/ui/CompareOverviewFrm.h"
#include "examples/Examples.h"
#include "platform/registry/RegistryStore.h"
#include "tests/compare/ThreeAlternatives.h"
#include "tests/support/UiTestSupport.h"

#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// A row as the grid shows it: root, name, and the state text of each alternative.
QStringList Row(const TChangedModifiedRec& R)
{
    QStringList cells{R.Path, R.Name};
    // One state cell follows per entry of CMList, in list order. With the reference and two
    // alternatives a row has five cells, for example "Demands", "Suburb", "", "Added", "", where
    // the first state is the reference's.
    for (TChangedModifiesType s : R.CMList) cells << ChangedModifiedText(s);
    return cells;
}
// The order of the list is kept, so comparing the result with an expected vector checks the order
// of the rows as well as their text.
std::vector<QStringList> Rows(const TChangedModifiedList& L)
{
    std::vector<QStringList> rows;
    for (const TChangedModifiedRec& r : L) rows.push_back(Row(r));
    return rows;
}
// Text for failure messages: one indented line per row, the cells parted by bars, so that a
// mismatch shows the whole table and not just the differing cell.
std::string Show(const std::vector<QStringList>& Rows)
{
    std::string s;
    for (const QStringList& r : Rows) s += "\n  " + r.join(QStringLiteral(" | ")).toStdString();
    return s;
}

struct CompareOverview : ::testing::Test {
    void SetUp() override
    {
        // This has to happen before the program starts in InProgram, so that the settings store's
        // default file lies in a new folder for the test.
        TRegistryStore::SetDefaultFileName(NewTempFolder("compare-overview") + QStringLiteral("/settings.kxreg"));
    }
    // Body in the started program's main window and new project.
    static void InProgram(const std::function<void(TKXMainForm&)>& Body)
    {
        QString error;
        RunWithMainWindow(
            [&](TKXMainForm& Form) {
                // A failed ASSERT in Body returns from Body alone. The 0 is still returned here,
                // and the failure is kept by the test framework.
                Body(Form);
                return 0;
            },
            error);
        // The text is checked after the main window has finished, so an error reported while
        // running the program fails the test even when the body's own checks passed.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
};

TEST_F(CompareOverview, ListsWhatEachAlternativeAddsChangesAndDeletes)
{
    InProgram([](TKXMainForm& Form) {
        TThreeAlternatives p(Form);
        // The name is read from the project, since the expected row must repeat whatever name the
        // project has in alternative 1.
        const QString projectName = Node(*p.A1, 100).BaseData()->GetDataName();
        const std::vector<QStringList> expected = {
            // a category node with a flag is a row of its own
            {"Project identification", projectName, "", "Changed", ""},
            // deleted in alternative 2 only, then added in alternative 1 only: the cell of
            // alternative 2 is empty again
            {"Demands", "Village", "", "", "Deleted"},
            {"Demands", "Suburb", "", "Added", ""},
            // payments under their group's name; the group itself and the emission
            // method give no row
            {"Operation expenditures", "Gas bill", "", "Changed", ""},
            {"Operation expenditures", "Storage fee", "", "", "Added"},
            {"Extras", "Service", "", "", "Added"},
        };
        // An alternative other than the reference is made current, so the check after the call
        // would notice if the generation left another one current.
        SetCurrentKVMain(p.A1);
        const TChangedModifiedList rows = GenerateChangedModifiedList();
        EXPECT_EQ(CurrentKVMain(), p.A1) << "the current alternative is the same afterwards";
        // The whole vectors are compared: a missing row, an additional row or a different order
        // fails.
        EXPECT_EQ(Rows(rows), expected) << Show(Rows(rows));
        // The marks stay on the items.
        EXPECT_TRUE(NodeNamed(*p.A2, 800, "Storage fee").BaseData()->AddedInAlternative);
        // A deleted item no longer exists in the alternative that lost it, so the mark is looked
        // up on the reference's item. An added item carries its mark itself, in its own
        // alternative.
        EXPECT_TRUE(NodeNamed(*p.Ref, 500, "Village").BaseData()->RefHasDeletedInAlternative);
        EXPECT_TRUE(NodeNamed(*p.A1, 500, "Suburb").BaseData()->AddedInAlternative);
        // The counterpart: a demand that gives no row must stay unmarked.
        EXPECT_FALSE(NodeNamed(*p.Ref, 500, "Town").BaseData()->RefHasDeletedInAlternative);
    });
}

TEST_F(CompareOverview, MarksAreSetAfreshOnEveryRun)
{
    InProgram([](TKXMainForm& Form) {
        TThreeAlternatives p(Form);
        // The first run is made for its marks alone, and its rows are dropped. It leaves "Storage
        // fee" marked as added and the reference's "Village" as deleted, which the second run has
        // to take back.
        GenerateChangedModifiedList();
        // The deleted demand comes back into alternative 2, and the payment that only
        // alternative 2 had comes into the reference and alternative 1 with its id.
        TKVSubData& fee = NodeNamed(*p.A2, 800, "Storage fee");
        // The copies below take this id, so that the three payments count as the same item in the
        // comparison and not as separate additions.
        const uint32_t feeId = fee.BaseData()->UniqueID();
        // Copied in as the tree's copy does it.
        MainWindowState().CopyDataInProgess = true;
        // The current alternative is switched along with the one being written to.
        for (TKVMain* alt : {p.Ref, p.A1}) {
            SetCurrentKVMain(alt);
            TKVSubData* copy =
                NodeNamed(*alt, 800, "Operation expenditures")
                    .New(-1, QString(), fee.GetName(), fee.DataClassName(), fee.FormClassName, false, feeId);
            copy->BaseData()->Assign(*fee.BaseData());
            // The id is set again after Assign, so it holds whatever Assign did to it.
            copy->BaseData()->SetUniqueID(feeId);
            // Without this the copies could count as edited. The row expected below has an empty
            // cell for alternative 1.
            copy->BaseData()->SetModifiedInAlternative(false);
        }
        TKVSubData& village = NodeNamed(*p.Ref, 500, "Village");
        SetCurrentKVMain(p.A2);
        TKVSubData* back = Node(*p.A2, 500)
                               .New(-1, QString(), village.GetName(), village.DataClassName(), village.FormClassName,
                                    false, village.BaseData()->UniqueID());
        back->BaseData()->Assign(*village.BaseData());
        back->BaseData()->SetUniqueID(village.BaseData()->UniqueID());
        // Copying ends before the comparison runs, so the second list is generated in the normal
        // state.
        MainWindowState().CopyDataInProgess = false;

        const std::vector<QStringList> rows = Rows(GenerateChangedModifiedList());
        // Finds the first row by its name cell. An empty list means there is no such row, which is
        // how the check on "Village" states that it has vanished.
        const auto named = [&rows](const char* Name) -> QStringList {
            for (const QStringList& r : rows)
                if (r.value(1) == QLatin1String(Name)) return r;
            return {};
        };
        EXPECT_EQ(named("Village"), QStringList()) << Show(rows);
        // Edited in alternative 2 (made there), in the reference now: changed, not added.
        EXPECT_EQ(named("Storage fee"), (QStringList{"Operation expenditures", "Storage fee", "", "", "Changed"}))
            << Show(rows);
        // Both marks from the first run must be gone, not merely left out of the rows.
        EXPECT_FALSE(fee.BaseData()->AddedInAlternative);
        EXPECT_FALSE(NodeNamed(*p.Ref, 500, "Village").BaseData()->RefHasDeletedInAlternative);
    });
}

TEST_F(CompareOverview, ThePaymentMissingInOneAlternativeIsDeletedThereAndChangedWhereEdited)
{
    InProgram([](TKXMainForm& Form) {
        TThreeAlternatives p(Form);
        SetCurrentKVMain(p.A1);
        // The payment goes from alternative 1 and stays in the reference and alternative 2, where
        // its amount is then edited. One row must therefore hold two different states.
        p.A1->DelData(&NodeNamed(*p.A1, 800, "Heat sales"), false);
        auto* sales = dynamic_cast<TEconomyData*>(NodeNamed(*p.A2, 800, "Heat sales").BaseData());
        Edit(*p.A2, [sales] { sales->SetAmount(55); });
        const std::vector<QStringList> rows = Rows(GenerateChangedModifiedList());
        ASSERT_FALSE(rows.empty());
        // The row is searched for instead of comparing the full list, because the fixture's other
        // differences give rows too.
        EXPECT_NE(std::find(rows.begin(), rows.end(), QStringList{"Revenues", "Heat sales", "", "Deleted", "Changed"}),
                  rows.end())
            << Show(rows);
    });
}

TEST_F(CompareOverview, AnExternalConditionsSeriesComesUnderItsGroupInBaseIdOrder)
{
    InProgram([](TKXMainForm& Form) {
        TThreeAlternatives p(Form);
        SetCurrentKVMain(p.A1);
        AddHourlySeries(*p.A1, EncodeDate(2026, 1, 1), QStringLiteral("Wind speed"), QStringLiteral("WIND"),
                        QStringLiteral("m/s"), {4, 5, 6});
        const std::vector<QStringList> rows = Rows(GenerateChangedModifiedList());
        // Stops the test before the rows at index 0 to 2 are read from a list that is too short.
        ASSERT_GE(rows.size(), 3u) << Show(rows);
        EXPECT_EQ(rows[0].value(0), "Project identification") << Show(rows);
        // The series comes between the project row and the demands, which moves "Village" from
        // index 1 to index 2.
        EXPECT_EQ(rows[1], (QStringList{"Time series", "Wind speed", "", "Added", ""})) << Show(rows);
        EXPECT_EQ(rows[2].value(1), "Village") << Show(rows);
    });
}

TEST_F(CompareOverview, TheWindowShowsOneColumnPerAlternativeWithTheReferenceHidden)
{
    InProgram([](TKXMainForm& Form) {
        TThreeAlternatives p(Form);
        SetCurrentKVMain(p.A2);
        ASSERT_TRUE(MainFormServices().ShowCompareOverview);
        // The handler is set up before the click that opens the window, because a modal window
        // holds up the calling code until it is closed. The handler ends by clicking OK for that
        // reason.
        DriveModal([&](QWidget* w) {
            auto* f = dynamic_cast<TCompareOverviewform*>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f, CompareOverviewform());
            EXPECT_EQ(f->windowTitle(), "COMPARE overview");
            QTableWidget* g = f->tvChangedModified;
            // Two fixed columns, root and name, plus one for each of the three alternatives.
            // Column 2 is the reference's: it exists with its caption but is hidden.
            ASSERT_EQ(g->columnCount(), 5);
            QStringList captions;
            for (int c = 0; c < g->columnCount(); ++c) captions << g->horizontalHeaderItem(c)->text();
            EXPECT_EQ(captions,
                      (QStringList{"Root", "Data Name", p.Ref->GetAltName(), p.A1->GetAltName(), p.A2->GetAltName()}));
            EXPECT_TRUE(g->isColumnHidden(2));
            EXPECT_FALSE(g->isColumnHidden(3));
            EXPECT_FALSE(g->isColumnHidden(4));
            // The same six rows as in the list test, so row 1 is "Village" and row 2 is "Suburb".
            ASSERT_EQ(g->rowCount(), 6);
            EXPECT_EQ(g->item(1, 1)->text(), "Village");
            EXPECT_EQ(g->item(1, 4)->text(), "Deleted");
            EXPECT_EQ(g->item(2, 3)->text(), "Added");
            EXPECT_EQ(g->item(2, 4)->text(), "");
            EXPECT_EQ(g->editTriggers(), QAbstractItemView::NoEditTriggers);
            // Only OK, "Copy as image" and Help are offered.
            QStringList tools;
            for (QAction* a : f->ToolButtons())
                if (a->isVisible()) tools << a->text();
            EXPECT_EQ(tools, (QStringList{"Help", "Copy as image"}));
            EXPECT_TRUE(f->buUpdate->isHidden());
            EXPECT_FALSE(f->OKBtn->isHidden());
            // Help opens the window's help page.
            std::vector<int32_t> asked;
            const auto help = OverviewDialogHooks().ShowHelpContext;
            // The hook is replaced to record the requested page. It refers to the local vector, so
            // the former hook is put back straight after the click.
            OverviewDialogHooks().ShowHelpContext = [&asked](int32_t Context) { asked.push_back(Context); };
            f->bbtHelp->trigger();
            OverviewDialogHooks().ShowHelpContext = help;
            EXPECT_EQ(asked, std::vector<int32_t>{22000});
            // Emptied first, so that an image found afterwards must come from the copy action.
            QGuiApplication::clipboard()->clear();
            f->bbtCopy->trigger();
            EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
            ClickButton(w, "OK");
        });
        Form.bbtCompareOverviewClick();
        // Showing the window must leave alternative 2 current, and the global pointer to the
        // window must be null again once it has closed.
        EXPECT_EQ(CurrentKVMain(), p.A2);
        EXPECT_EQ(CompareOverviewform(), nullptr);
    });
}

TEST_F(CompareOverview, OneAlternativeShowsNoStateColumnAndNothingDeleted)
{
    InProgram([](TKXMainForm& Form) {
        // The new project is used as it is, without further alternatives, so item 0 is the
        // reference and has nothing to be compared with.
        TKVMain& ref = *KVMainList().Items(0);
        AddDemand(ref, "Town");
        // Left from an earlier comparison with alternatives since removed.
        NodeNamed(ref, 500, "Town").BaseData()->RefHasDeletedInAlternative = true;
        DriveModal([&](QWidget* w) {
            auto* f = dynamic_cast<TCompareOverviewform*>(w);
            ASSERT_NE(f, nullptr);
            QTableWidget* g = f->tvChangedModified;
            // Two fixed columns and the reference's hidden one: 2 + 1 = 3, so no state column is
            // visible.
            ASSERT_EQ(g->columnCount(), 3);
            EXPECT_TRUE(g->isColumnHidden(2));
            // The hidden column is searched too, so a leftover "Deleted" cannot go unnoticed
            // there.
            for (int r = 0; r < g->rowCount(); ++r)
                for (int c = 0; c < g->columnCount(); ++c) EXPECT_NE(g->item(r, c)->text(), "Deleted") << r << "," << c;
            ClickButton(w, "OK");
        });
        ShowCompareOverview(&Form);
        // The old mark must also be cleared on the item itself, even though there was no
        // alternative to compare.
        EXPECT_FALSE(NodeNamed(ref, 500, "Town").BaseData()->RefHasDeletedInAlternative);
    });
}

}  // namespace
}  // namespace kx::test
