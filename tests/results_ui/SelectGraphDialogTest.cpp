// The graph-selection dialog on its own: what comes back for the user's choices, and
// which choices count as a change.
#include "results/ui/SelectGraphForm.h"
#include "results/ui/TimeSeriesResult.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Runs the graph-selection dialog as a user would and checks what SelectGraphs hands back. A table
// of cases supplies the stored ids, the rows to check and the button to press; DriveModal acts on
// the open dialog, and the returned ids and change flag are compared after it closes. The list
// entries pair a caption with an id as "caption=id": the rows show the caption and the result
// carries the ids. A second test shows the dialog directly and measures its captions and buttons.
const QStringList Graphs = {QStringLiteral("Heat [MW]=412"), QStringLiteral("Spot price=12"),
                            QStringLiteral("Electricity [MW]=40"), QStringLiteral("Gas [MW]=7")};

struct TCase {
    const char* Name;
    // Without a value there is no stored selection at all, which differs from a list holding
    // kNoGraphID: cancelling gives back nothing in the first case.
    std::optional<TGraphIdList> Initial;
    // The rows checked when the user presses a button (empty: as the dialog opened).
    std::optional<std::vector<int>> Rows;
    bool Cancel;
    std::optional<TGraphIdList> Result;
    // Compared as sets: {40, 12} accepted with rows 1 and 2 checked is no change and keeps its
    // stored order.
    bool Changed;
};

TEST(SelectGraphs, ResultAndChangeForTheUsersChoices)
{
    const TCase cases[] = {
        {"accepted as it opened", TGraphIdList{12, 40}, std::nullopt, false, TGraphIdList{12, 40}, false},
        // Stored in another order than the list's: the same graphs, no change.
        {"stored in another order", TGraphIdList{40, 12}, std::nullopt, false, TGraphIdList{40, 12}, false},
        {"same set checked again", TGraphIdList{40, 12}, std::vector<int>{2, 1}, false, TGraphIdList{40, 12}, false},
        {"everything unchecked", TGraphIdList{12, 40}, std::vector<int>{}, false, TGraphIdList{kNoGraphID}, true},
        {"a first choice", std::nullopt, std::vector<int>{3}, false, TGraphIdList{7}, true},
        {"nothing before, nothing now", std::nullopt, std::vector<int>{}, false, TGraphIdList{kNoGraphID}, true},
        {"a graph added, in list order", TGraphIdList{40}, std::vector<int>{0, 2}, false, TGraphIdList{412, 40}, true},
        {"cancelled", TGraphIdList{12}, std::vector<int>{0}, true, TGraphIdList{12}, false},
        {"cancelled without a selection", std::nullopt, std::vector<int>{0}, true, std::nullopt, false},
        {"the not-set marker replaced", TGraphIdList{kNoGraphID}, std::vector<int>{1}, false, TGraphIdList{12}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList shown;
        int current = -1;
        bool markedMother = false;
        // The actions are handed over before SelectGraphs is called, because that call returns
        // only after a button has closed the dialog. The locals above carry the findings out of
        // the lambda.
        test::DriveModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TSelectGraphfrm*>(modal);
            ASSERT_NE(dialog, nullptr);
            for (int i = 0; i < dialog->cxCheckListBox1->count(); ++i) {
                QListWidgetItem* item = dialog->cxCheckListBox1->item(i);
                // The opening state is noted before the row is unchecked, so the texts tell what
                // the stored ids had checked.
                shown << item->text() + (item->checkState() == Qt::Checked ? "*" : "");
                if (c.Rows) item->setCheckState(Qt::Unchecked);
            }
            if (c.Rows)
                for (int r : *c.Rows) dialog->cxCheckListBox1->item(r)->setCheckState(Qt::Checked);
            current = dialog->cxCheckListBox1->currentRow();
            markedMother = current >= 0 && !dialog->cxCheckListBox1->item(current)->icon().isNull();
            (c.Cancel ? dialog->btnCancel : dialog->btnAccept)->click();
        });
        // Starts as the opposite of the expected flag, so a call that leaves it unwritten fails
        // the case.
        bool changed = !c.Changed;
        const std::optional<TGraphIdList> result = SelectGraphs(Graphs, c.Initial, QStringLiteral("Spot price"), 2, changed);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(changed, c.Changed);
        ASSERT_EQ(shown.size(), 4);
        EXPECT_EQ(shown[0].left(4), QStringLiteral("Heat"));
        // Picks the cases stored as {40, 12}; ids 12 and 40 belong to rows 1 and 2.
        if (c.Initial && c.Initial->front() == 40 && c.Initial->size() == 2) {
            EXPECT_EQ(shown, (QStringList{"Heat [MW]", "Spot price*", "Electricity [MW]*", "Gas [MW]"}));
        }
        // The graph the dialog was opened from is marked; without a selection the mark
        // stays on the first graph.
        EXPECT_EQ(current, c.Initial ? 2 : 0);
        EXPECT_TRUE(markedMother);
    }
}

TEST(SelectGraphs, LayoutAndCaptions)
{
    TSelectGraphfrm dialog;
    dialog.show();
    EXPECT_EQ(dialog.GroupBox1->title(), QStringLiteral("Show on selected graph(s):"));
    EXPECT_EQ(dialog.btnAccept->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.btnAccept->size(), QSize(75, 30));
    // The width of 75 plus a gap of 5.
    EXPECT_EQ(dialog.btnCancel->x() - dialog.btnAccept->x(), 80);
    EXPECT_EQ(dialog.btnCancel->y(), dialog.btnAccept->y());
    dialog.resize(600, 400);
    // Lets the pending resize and layout events run before the positions are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.btnCancel->x() - dialog.btnAccept->x(), 80) << "kept when the dialog is resized";
}

}  // namespace
}  // namespace kx
