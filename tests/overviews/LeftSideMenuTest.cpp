/*
 * Checks the collapsible menu on the left side: its stored expanded state, mouse and keyboard
 * handling, and row colours. Tests mostly call the menu's handlers directly and watch the
 * callbacks, which append to Chosen and CtrlClicked; a null entry in Chosen means that the open
 * overview is to be closed. Rows are made between StartFill and EndFill, and clicks in between are
 * ignored. Selection and keyboard focus are separate, so several tests check both.
 */
#include "overviews/ui/KXLeftSideMenu.h"

#include "tests/document/ConfigFixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace kx::test {

namespace {

// A menu with three categories; the second has a nested row.
class LeftSideMenu : public ConfigFixture {
protected:
    void SetUp() override { ConfigFixture::SetUp(); }
    void TearDown() override
    {
        // The menu goes before the base fixture is taken down, since it reads and writes the
        // settings that fixture provides.
        Menu.reset();
        ConfigFixture::TearDown();
    }
    // Called by the tests and not by SetUp, because the first test has to look at the settings
    // before any menu exists.
    void MakeMenu()
    {
        Menu = std::make_unique<TKXLeftSideMainForm>();
        Menu->resize(220, 600);
        // Null items are recorded too. The pointers belong to the menu's item list, so they are
        // good only as long as its rows are not filled anew.
        Menu->FOnLeftSideSelectionChanged = [this](TKXLeftSideItem* Item) { Chosen.push_back(Item); };
        Menu->FOnCtrlClick = [this](TKXLeftSideItem* Item) { CtrlClicked.push_back(Item); };
        Menu->StartFill();
        Menu->AddItem(nullptr, QStringLiteral("External conditions"), 0, nullptr, 200);
        QTreeWidgetItem* sites = Menu->AddItem(nullptr, QStringLiteral("Sites"), 1, nullptr, 350);
        Menu->AddItem(sites, QStringLiteral("Site 1"), -1, nullptr, 350);
        Menu->AddItem(nullptr, QStringLiteral("Demands"), 4, nullptr, 500);
        Menu->EndFill();
    }
    TKXLeftSideItem* Item(int I) const { return Menu->Items().at(size_t(I)).get(); }
    QTreeWidgetItem* Row(int I) const { return Item(I)->Node; }

    std::unique_ptr<TKXLeftSideMainForm> Menu;
    std::vector<TKXLeftSideItem*> Chosen;
    std::vector<TKXLeftSideItem*> CtrlClicked;
};

TEST_F(LeftSideMenu, StartsExpandedWithoutASettingAndStoresEveryToggle)
{
    EXPECT_FALSE(Reg->AXKeyExists(QStringLiteral("UI"), QStringLiteral("LeftSideMenuExpanded")));
    MakeMenu();
    EXPECT_TRUE(Menu->Expanded());
    // The third argument is the opposite of the expected result, here and in the collapsed check
    // below, so a value merely handed back would fail the test.
    EXPECT_TRUE(Reg->AXReadBoolean(QStringLiteral("UI"), QStringLiteral("LeftSideMenuExpanded"), false, false));

    // Collapsed: icons only, 59 pixels wide, nested rows hidden, the caption as hint.
    Menu->imgExpandClick();
    EXPECT_FALSE(Menu->Expanded());
    EXPECT_FALSE(Reg->AXReadBoolean(QStringLiteral("UI"), QStringLiteral("LeftSideMenuExpanded"), true, false));
    EXPECT_EQ(Menu->width(), TKXLeftSideMainForm::CollapsedWidth);
    EXPECT_TRUE(Row(2)->isHidden());
    EXPECT_FALSE(Row(1)->isHidden());
    EXPECT_EQ(Menu->RowHint(Item(1)), QStringLiteral("Sites"));

    // A new menu (another alternative's) starts collapsed too.
    TKXLeftSideMainForm other;
    EXPECT_FALSE(other.Expanded());

    Menu->imgExpandClick();
    EXPECT_TRUE(Menu->Expanded());
    EXPECT_GT(Menu->width(), TKXLeftSideMainForm::CollapsedWidth);
    EXPECT_FALSE(Row(2)->isHidden());
    EXPECT_TRUE(Menu->RowHint(Item(1)).isEmpty());
}

TEST_F(LeftSideMenu, CollapsedWidthGrowsByAVisibleScrollBar)
{
    MakeMenu();
    Menu->imgExpandClick();
    Menu->resize(Menu->width(), 100);  // three 60-pixel rows do not fit
    // A scroll bar becomes visible once the menu is shown and laid out. So the events run first,
    // and UpdateGrid then works out the width with the bar in place.
    Menu->show();
    QApplication::processEvents();
    Menu->UpdateGrid();
    EXPECT_GT(Menu->width(), TKXLeftSideMainForm::CollapsedWidth);
}

TEST_F(LeftSideMenu, ClicksChooseReChooseAndCtrlClick)
{
    MakeMenu();
    Menu->tlMainClick(Row(1), false);
    ASSERT_EQ(Chosen.size(), 1u);
    EXPECT_EQ(Chosen[0], Item(1));
    EXPECT_EQ(Menu->SelectedItem(), Item(1));

    // The selected row again: a nil item; the selection stays until the overview closes.
    Menu->tlMainClick(Row(1), false);
    ASSERT_EQ(Chosen.size(), 2u);
    EXPECT_EQ(Chosen[1], nullptr);
    EXPECT_EQ(Menu->SelectedItem(), Item(1));

    // Ctrl: the Ctrl event with the row's item; selection unchanged.
    Menu->tlMainClick(Row(3), true);
    ASSERT_EQ(CtrlClicked.size(), 1u);
    EXPECT_EQ(CtrlClicked[0], Item(3));
    EXPECT_EQ(Chosen.size(), 2u);
    EXPECT_EQ(Menu->SelectedItem(), Item(1));

    // The nested row counts in the absolute index: Demands is row 3.
    Menu->tlMainClick(Row(3), false);
    EXPECT_EQ(Menu->SelectedIndex(), 3);
    EXPECT_EQ(Menu->SelectedItem(), Item(3));

    Menu->ClearSelection();
    EXPECT_EQ(Menu->SelectedIndex(), -1);
    EXPECT_EQ(Menu->FocusedRow(), nullptr);
}

TEST_F(LeftSideMenu, ADoubleClickChoosesOnce)
{
    MakeMenu();
    Menu->show();
    QApplication::processEvents();
    // Item rectangles are in viewport coordinates, which is why the mouse events below go to the
    // viewport and not to the tree.
    const QPoint at = Menu->TreeList()->visualItemRect(Row(1)).center();
    // As the window system delivers one: a click, then the second press as a double click.
    QTest::mouseClick(Menu->TreeList()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(Menu->TreeList()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    // Had the second press counted as another click on the selected row, a null second entry would
    // be here and the overview would close right after opening.
    ASSERT_EQ(Chosen.size(), 1u);
    EXPECT_EQ(Chosen[0], Item(1));
    EXPECT_EQ(Menu->SelectedItem(), Item(1));
    // A plain click on the selected row then closes it.
    QTest::mouseClick(Menu->TreeList()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(Chosen.size(), 2u);
    EXPECT_EQ(Chosen[1], nullptr);
}

TEST_F(LeftSideMenu, ClicksAndClearingAreIgnoredDuringAFill)
{
    MakeMenu();
    Menu->tlMainClick(Row(0), false);
    ASSERT_EQ(Menu->SelectedIndex(), 0);
    // EndFill is held back until after the checks, so both the click and ClearSelection fall
    // within the fill. The one entry in Chosen and the selected index 0 date from before it.
    Menu->StartFill();
    QTreeWidgetItem* row = Menu->AddItem(nullptr, QStringLiteral("Fuels"), 3, nullptr, 400);
    Menu->tlMainClick(row, false);
    Menu->ClearSelection();
    EXPECT_EQ(Chosen.size(), 1u);
    EXPECT_EQ(Menu->SelectedIndex(), 0);
    Menu->EndFill();
    EXPECT_FALSE(Menu->InFill());
    EXPECT_EQ(Menu->FocusedRow(), nullptr);
}

TEST_F(LeftSideMenu, ArrowsWrapAndEnterEscRightReport)
{
    MakeMenu();
    int right = 0;
    Menu->FOnRightArrowClicked = [&](QObject*) { ++right; };

    // Without a focused row keys do nothing (and are consumed).
    EXPECT_TRUE(Menu->tlMainKeyDown(Qt::Key_Return));
    EXPECT_TRUE(Chosen.empty());

    Menu->SetFocusMenu();
    EXPECT_EQ(Menu->FocusedRow(), Row(0));
    // Up on the first row wraps to the last one, and Down from there comes back to row 0.
    Menu->tlMainKeyDown(Qt::Key_Up);
    EXPECT_EQ(Menu->FocusedRow(), Row(3));
    Menu->tlMainKeyDown(Qt::Key_Down);
    EXPECT_EQ(Menu->FocusedRow(), Row(0));
    Menu->tlMainKeyDown(Qt::Key_Down);
    Menu->tlMainKeyDown(Qt::Key_Down);
    EXPECT_EQ(Menu->FocusedRow(), Row(2));  // the nested row is visible while expanded

    // Collapsed, the nested row is skipped.
    Menu->imgExpandClick();
    // Starts again from row 0. Two steps down now lead over row 1 to row 3, where the expanded
    // menu led to row 2.
    Menu->SetFocusMenu();
    Menu->tlMainKeyDown(Qt::Key_Down);
    Menu->tlMainKeyDown(Qt::Key_Down);
    EXPECT_EQ(Menu->FocusedRow(), Row(3));

    Menu->tlMainKeyDown(Qt::Key_Return);
    ASSERT_EQ(Chosen.size(), 1u);
    EXPECT_EQ(Chosen[0], Item(3));
    EXPECT_EQ(Menu->SelectedItem(), Item(3));

    // Up moves the focus away from the selected row 3 without choosing anything. Escape then
    // reports null and brings the focus back.
    Menu->tlMainKeyDown(Qt::Key_Up);
    Menu->tlMainKeyDown(Qt::Key_Escape);
    ASSERT_EQ(Chosen.size(), 2u);
    EXPECT_EQ(Chosen[1], nullptr);
    EXPECT_EQ(Menu->FocusedRow(), Row(3));  // back on the selected row

    Menu->tlMainKeyDown(Qt::Key_Right);
    EXPECT_EQ(right, 1);
}

TEST_F(LeftSideMenu, ToggleReportsTheSelectedItemOnly)
{
    MakeMenu();
    std::vector<TKXLeftSideItem*> toggled;
    Menu->FOnToggle = [&](TKXLeftSideItem* Item) { toggled.push_back(Item); };
    // Nothing is selected yet, so this toggle must not be reported. The second one, after the
    // click, reports "Sites".
    Menu->imgExpandClick();
    EXPECT_TRUE(toggled.empty());
    Menu->tlMainClick(Row(1), false);
    Menu->imgExpandClick();
    ASSERT_EQ(toggled.size(), 1u);
    EXPECT_EQ(toggled[0], Item(1));
}

TEST_F(LeftSideMenu, RowsTakeErrorSelectionAndPlainColours)
{
    MakeMenu();
    // Stands in for the real error check and marks "Sites" alone as faulty.
    Menu->FTLeftSideCheckErrorCB = [this](TKXLeftSideItem* I) { return I == Item(1); };
    Menu->tlMainClick(Row(1), false);
    const auto selectedWithError = Menu->RowLook(Item(1));
    // On a selected row with an error the error colour wins for the text, while background and
    // bold type still show the selection.
    EXPECT_EQ(selectedWithError.Text, LeftSideSkinColor(QStringLiteral("ErrorColor")));
    EXPECT_EQ(selectedWithError.Background, TKXLeftSideMainForm::SelectedBackground());
    EXPECT_TRUE(selectedWithError.Bold);

    Menu->tlMainClick(Row(3), false);
    const auto selected = Menu->RowLook(Item(3));
    EXPECT_EQ(selected.Text, TKXLeftSideMainForm::SelectedText());
    EXPECT_EQ(selected.Text, QColor(0x23, 0x41, 0x1A));
    const auto plain = Menu->RowLook(Item(0));
    EXPECT_EQ(plain.Text, LeftSideSkinColor(QStringLiteral("GeneralText")));
    EXPECT_FALSE(plain.Bold);
    // "Sites" is no longer selected but keeps the error colour, so that colour does not depend on
    // the selection.
    EXPECT_EQ(Menu->RowLook(Item(1)).Text, LeftSideSkinColor(QStringLiteral("ErrorColor")));
}

}  // namespace

}  // namespace kx::test
