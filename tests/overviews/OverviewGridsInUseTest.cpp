// The category grids of the started program used as a user uses them, with the mouse
// and the keyboard on a 1600 x 1000 main window: the width the host opens at, scrolling
// to the data columns, a size given with the grips, the Edit cell's item menu and what
// the grid shows after a command of that menu, and switching categories.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ui/KXDataOverviewTransmissionsForm.h"
#include "editors/ui/TransmissionForm.h"
#include "examples/PlantBuilding.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/overviews/PopupAnswer.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace kx {
namespace {

using namespace examples;

class OverviewGridsInUse : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FForm->resize(1600, 1000);
        SetCurrentKVMain(&Alt());
        TKVSubData& sites = *Alt().SubDataById(350);
        while (sites.SubData().Count() < 2)
            NewItem<TSitedata>(Alt(), sites, 0, "TSitedata", QStringLiteral("Site %1").arg(sites.SubData().Count() + 1));
        TKVSubData& lines = *Alt().SubDataById(375);
        auto* category = dynamic_cast<TTransmissionBaseForm*>(GetOrCreateDataForm(Alt(), lines.FormClassName));
        ASSERT_NE(category, nullptr);
        category->SetNode(&lines);
        Line = category->AddNew(0, 0, kHeatFuelID, false);
        ASSERT_NE(Line, nullptr);
        Line->SetDataName(QStringLiteral("Line"));
        Line->SetCapacity(8);
        Alt().ResetDataChanged();
    }
    void TearDown() override
    {
        OverviewFormRegister().ClearOverviewForms();
        MainWindowFiles::TearDown();
    }
    TKVMain& Alt() const { return *KVMainList().Items(0); }
    TKXDataMainForm* View() const { return dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt())); }
    TKXDataOverviewForm* Host() const { return View()->OverviewHost(); }
    // A click on the category's row of the left-side menu.
    void ClickCategory(int SubId)
    {
        TKXLeftSideMainForm* menu = View()->LeftSideMenu();
        QTreeWidgetItem* row = nullptr;
        for (const auto& item : menu->Items())
            if (item->SubId == SubId) row = item->Node;
        ASSERT_NE(row, nullptr) << SubId;
        QTest::mouseClick(menu->TreeList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          menu->TreeList()->visualItemRect(row).center());
        QTest::qWait(100);
    }
    TKXDataOverviewTransmissionsForm* OpenLines()
    {
        View()->UpdateDataTree();
        QTest::qWait(100);
        ClickCategory(375);
        return dynamic_cast<TKXDataOverviewTransmissionsForm*>(Host()->ActiveGrid());
    }
    TKXOverviewRow* LineRow(TKXDataOverviewBaseForm* G) const
    {
        for (TKXOverviewRow* r : G->Grid()->Model()->AllRows())
            if (r->Data && r->Data->BaseData() == Line) return r;
        return nullptr;
    }
    // Where a cell can be clicked: in the fixed band when it shows the cell's column.
    static std::pair<QWidget*, QPoint> CellSpot(TKXDataOverviewBaseForm* G, TKXOverviewRow* Row, int Col)
    {
        TKXOverviewTreeList* tl = G->Grid();
        const QModelIndex i = tl->Model()->IndexOf(Row, Col);
        if (tl->Frozen()->isVisible() && !tl->Frozen()->isColumnHidden(Col))
            return {tl->Frozen()->viewport(), tl->Frozen()->visualRect(i).center()};
        tl->scrollTo(i);
        return {tl->viewport(), tl->visualRect(i).center()};
    }
    // A drag of the grip by Delta, as the mouse does it.
    void DragGrip(const char* Name, const QPoint& Delta)
    {
        auto* grip = View()->findChild<QWidget*>(QLatin1String(Name));
        ASSERT_NE(grip, nullptr);
        ASSERT_TRUE(grip->isVisible());
        const QPoint from = grip->rect().center();
        QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + Delta), QPointF(grip->mapToGlobal(from + Delta)),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grip, &move);
        QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, from + Delta);
    }

    TTransmissionData* Line = nullptr;
};

TEST_F(OverviewGridsInUse, AGridOpensWithItsDataColumnsAndScrollsToThemWhenNarrow)
{
    TKXDataOverviewTransmissionsForm* g = OpenLines();
    ASSERT_NE(g, nullptr);
    TKXOverviewTreeList* tl = g->Grid();
    // Opened at its ideal width (the room allows it): wider than the fixed band, and the
    // capacity can be seen beside it.
    EXPECT_EQ(Host()->width(), g->GetIdealWidth());
    EXPECT_GT(Host()->width(), g->GetMinWidth());
    TKXOverviewRow* row = LineRow(g);
    ASSERT_NE(row, nullptr);
    const QRect capacity = tl->visualRect(tl->Model()->IndexOf(row, g->colCapacity));
    EXPECT_GE(capacity.left(), tl->FrozenWidth());
    EXPECT_LE(capacity.right(), tl->viewport()->width());

    // Collapsed (Ctrl+Shift+Left) the host is as narrow as the fixed band: the scroll bar
    // still brings the last data column into sight, not under the fixed band.
    tl->setFocus();
    QTest::keyClick(tl, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::qWait(50);
    EXPECT_EQ(Host()->width(), g->GetMinWidth());
    tl->horizontalScrollBar()->setValue(tl->horizontalScrollBar()->maximum());
    QTest::qWait(50);
    int last = -1;
    for (int c = 0; c < int(tl->Model()->Columns.size()); ++c)
        if (!tl->isColumnHidden(c)) last = c;
    ASSERT_GT(last, g->colCapacity);
    const QRect lastRect = tl->visualRect(tl->Model()->IndexOf(row, last));
    const int covered = tl->Frozen()->isVisible() ? tl->FrozenWidth() : 0;
    EXPECT_GT(lastRect.right(), covered) << "the last column is not under the fixed band";
    EXPECT_LE(lastRect.right(), tl->viewport()->width());
}

TEST_F(OverviewGridsInUse, ASizeGivenWithTheGripsStaysOverTheItemMenu)
{
    TKXDataOverviewTransmissionsForm* g = OpenLines();
    ASSERT_NE(g, nullptr);
    const QSize opened = Host()->size();
    // Narrower and taller by hand.
    DragGrip("BottomRightAnchor", QPoint(-150, 120));
    const QRect given = Host()->geometry();
    ASSERT_EQ(given.size(), opened + QSize(-150, 120));
    // The "..." cell's menu, closed without a choice, rebuilds the grid: the size stays.
    test::TPopupAnswer none{QString()};
    const auto [where, at] = CellSpot(g, LineRow(g), g->colOpenEdit);
    QTest::mouseClick(where, Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(50);
    EXPECT_TRUE(none.Seen);
    EXPECT_EQ(Host()->geometry(), given);
    // Closed and opened again: the width given by hand comes back.
    ASSERT_TRUE(Host()->TryToClose());
    ClickCategory(375);
    EXPECT_EQ(Host()->width(), given.width());
}

TEST_F(OverviewGridsInUse, OneClickOnTheEditCellOpensTheItemMenuAndOpenShowsTheNewValue)
{
    TKXDataOverviewTransmissionsForm* g = OpenLines();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(LineRow(g), nullptr);
    EXPECT_EQ(LineRow(g)->Value(g->colCapacity).toString(), QStringLiteral("8.00"));
    // "..." > Open: the data dialog, where the capacity becomes 12, then OK.
    QString dialog;
    test::DriveModal([&](QWidget* w) {
        dialog = w->objectName();
        auto* capacity = w->findChild<QLineEdit*>(QStringLiteral("capacityTextEdit"));
        ASSERT_NE(capacity, nullptr);
        capacity->setFocus();
        capacity->selectAll();
        QTest::keyClicks(capacity, QStringLiteral("12"));
        test::ClickButton(w, QStringLiteral("OK"));
    });
    test::TPopupAnswer open(QStringLiteral("Open1"));
    const auto [where, at] = CellSpot(g, LineRow(g), g->colOpenEdit);
    QTest::mouseClick(where, Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(100);
    ASSERT_TRUE(open.Seen) << "one click opens the item menu";
    EXPECT_TRUE(open.Entries.contains(QStringLiteral("Open"))) << open.Entries.join(", ").toStdString();
    EXPECT_FALSE(dialog.isEmpty()) << "Open showed the data dialog";
    EXPECT_FLOAT_EQ(Line->GetCapacity(), 12.0f);
    ASSERT_NE(LineRow(g), nullptr);
    EXPECT_EQ(LineRow(g)->Value(g->colCapacity).toString(), QStringLiteral("12.00")) << "the grid shows the new value";
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// The grid's in-place editor of a cell, opened by a click; Text typed into it and Enter.
void TypeInto(TKXDataOverviewBaseForm* G, TKXOverviewRow* Row, int Col, const QString& Text)
{
    TKXOverviewTreeList* tl = G->Grid();
    const QModelIndex i = tl->Model()->IndexOf(Row, Col);
    tl->scrollTo(i);
    QTest::mouseClick(tl->viewport(), Qt::LeftButton, Qt::NoModifier, tl->visualRect(i).center());
    auto* e = qobject_cast<QLineEdit*>(tl->indexWidget(i));
    ASSERT_NE(e, nullptr) << "the click opens the cell's editor";
    if (!Text.isNull()) {
        e->selectAll();
        QTest::keyClicks(e, Text);
    }
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
}

TEST_F(OverviewGridsInUse, AChoiceRefusedForKeptEditsLeavesTheNextClickToOpenIt)
{
    TKXDataOverviewTransmissionsForm* g = OpenLines();
    ASSERT_NE(g, nullptr);
    TypeInto(g, LineRow(g), g->colCapacity, QStringLiteral("9"));
    ASSERT_EQ(g->ChangedCells().Count(), 1);
    // Resources chosen while the edit waits: Cancel keeps the transmissions open, and
    // their row stays the selected one.
    test::DriveModal([](QWidget* w) { test::ClickButton(w, QStringLiteral("Cancel")); });
    ClickCategory(400);
    EXPECT_EQ(Host()->ActiveGrid(), g);
    ASSERT_NE(View()->LeftSideMenu()->SelectedItem(), nullptr);
    EXPECT_EQ(View()->LeftSideMenu()->SelectedItem()->SubId, 375);
    // The next click on Resources opens them (the edit dropped with "No").
    test::DriveModal([](QWidget* w) { test::ClickButton(w, QStringLiteral("No")); });
    ClickCategory(400);
    ASSERT_NE(Host()->ActiveGrid(), nullptr);
    EXPECT_EQ(Host()->ActiveGrid()->BaseID, 400);
    EXPECT_EQ(View()->LeftSideMenu()->SelectedItem()->SubId, 400);
    EXPECT_FLOAT_EQ(Line->GetCapacity(), 8.0f);
}

TEST_F(OverviewGridsInUse, EnteringAndLeavingANumberCellIsNoEdit)
{
    AddPayment(Alt(), QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"), QStringLiteral("Gas"), 35, QString());
    View()->UpdateDataTree();
    ClickCategory(800);
    TKXDataOverviewBaseForm* g = Host()->ActiveGrid();
    ASSERT_NE(g, nullptr);
    const int price = g->Grid()->Model()->ColumnIndex(QStringLiteral("colPrice"));
    TKXOverviewRow* row = nullptr;
    for (TKXOverviewRow* r : g->Grid()->Model()->AllRows())
        if (r->Value(g->colName).toString() == QLatin1String("Gas purchase")) row = r;
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(g->Grid()->Model()->EditProps(row, price)->Kind, TKXEditorKind::Currency);
    TypeInto(g, row, price, QString());
    EXPECT_EQ(g->ChangedCells().Count(), 0) << "nothing was typed";
    // So another category opens without a question.
    test::TNoModalGuard noQuestion;
    ClickCategory(400);
    ASSERT_NE(Host()->ActiveGrid(), nullptr);
    EXPECT_EQ(Host()->ActiveGrid()->BaseID, 400);
}

}  // namespace
}  // namespace kx
