#include "app/ui/KXRibbon.h"
#include "app/ui/RibbonTabBase.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QStyleOptionMenuItem>
#include <QtWidgets/QMenu>
#include <QtGui/QPixmap>
#include <QtGui/QIcon>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kx {
namespace {

// Two groups on one tab: "File" with Save and Close, "Tools" with Close again (the
// same command) and Calculator; an empty group "Later".
struct TRibbonFixture {
    TKXRibbon Ribbon;
    TKXRibbonGroup* File;
    TKXRibbonGroup* Tools;
    TKXRibbonGroup* Later;
    TRibbonFixture()
    {
        Ribbon.AddButton("Home", "File", "acSave", "Save");
        Ribbon.AddButton("Home", "File", "acClose", "Close");
        Ribbon.AddButton("Home", "Tools", "acClose", "Close");
        Ribbon.AddButton("Home", "Tools", "acCalculator", "Calculator");
        Later = Ribbon.Group("Home", "Later");
        File = Ribbon.FindGroup("Home", "File");
        Tools = Ribbon.FindGroup("Home", "Tools");
    }
};

TEST(KXRibbon, CommandsAreSharedActionsFoundByName)
{
    TRibbonFixture f;
    ASSERT_NE(f.File, nullptr);
    ASSERT_NE(f.Tools, nullptr);
    QAction* close = f.Ribbon.Action("acClose");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(f.Ribbon.Actions().size(), 3);
    EXPECT_EQ(f.Ribbon.AddAction("acClose", "Other"), close);
    EXPECT_EQ(f.Ribbon.Action("acMissing"), nullptr);
    // Both buttons of Close run the one action.
    int runs = 0;
    QObject::connect(close, &QAction::triggered, [&runs] { ++runs; });
    for (TKXRibbonGroup* g : {f.File, f.Tools})
        for (QWidget* w : g->Items())
            if (auto* b = qobject_cast<QToolButton*>(w); b && b->defaultAction() == close) b->click();
    EXPECT_EQ(runs, 2);
    // Hiding a command hides all its buttons.
    close->setVisible(false);
    EXPECT_EQ(f.File->ShownItemCount(), 1);
    EXPECT_EQ(f.Tools->ShownItemCount(), 1);
}

TEST(KXRibbon, EmptyGroupsAreHiddenAndTheBracketLaysOutOnce)
{
    TRibbonFixture f;
    EXPECT_TRUE(f.Later->isHidden());
    EXPECT_FALSE(f.File->isHidden());
    EXPECT_FALSE(f.Tools->isHidden());

    const int passes = f.Ribbon.LayoutPasses();
    {
        TKXRibbonUpdate outer(f.Ribbon);
        f.Ribbon.Action("acSave")->setVisible(false);
        {
            TKXRibbonUpdate inner(f.Ribbon);
            f.Ribbon.Action("acClose")->setVisible(false);
        }
        // Still inside the outer bracket: nothing laid out yet.
        EXPECT_TRUE(f.Ribbon.Updating());
        EXPECT_FALSE(f.File->isHidden());
        EXPECT_EQ(f.Ribbon.LayoutPasses(), passes);
    }
    EXPECT_FALSE(f.Ribbon.Updating());
    EXPECT_EQ(f.Ribbon.LayoutPasses(), passes + 1);
    EXPECT_TRUE(f.File->isHidden());
    EXPECT_FALSE(f.Tools->isHidden());  // the calculator is still there

    // Outside a bracket a group follows its items at once; a button hidden directly counts too.
    f.Ribbon.Action("acSave")->setVisible(true);
    EXPECT_FALSE(f.File->isHidden());
    for (QWidget* w : f.Tools->Items()) w->setVisible(false);
    EXPECT_TRUE(f.Tools->isHidden());

    // An exception inside a bracket still ends it.
    try {
        TKXRibbonUpdate bracket(f.Ribbon);
        f.Ribbon.Action("acSave")->setVisible(false);
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(f.Ribbon.Updating());
    EXPECT_TRUE(f.File->isHidden());
    EXPECT_TRUE(f.Ribbon.updatesEnabled());
}

TEST(KXRibbon, GroupsWithoutAnEnabledItemCollapse)
{
    TRibbonFixture f;
    f.Ribbon.Action("acSave")->setEnabled(false);
    f.Ribbon.Action("acClose")->setEnabled(false);
    f.Ribbon.CollapseDisabledGroups("Home");
    EXPECT_TRUE(f.File->isHidden());
    EXPECT_FALSE(f.Tools->isHidden());
    f.Ribbon.Action("acClose")->setEnabled(true);
    f.Ribbon.CollapseDisabledGroups("Home");
    EXPECT_FALSE(f.File->isHidden());
}

// A ribbon on screen with three groups of buttons (the last one with a field); it
// fits its groups to its width once the events are handled.
struct TShownRibbon {
    TKXRibbon Ribbon;
    TShownRibbon()
    {
        for (const char* name : {"newBarButton", "acOpen", "acSave", "acSaveAs", "acClose", "CopyButton"})
            Ribbon.AddButton("Home", "Project", name, QString::fromLatin1(name) + " command");
        for (const char* name : {"acCalculate", "bbtnCalculateAll", "acOptimize", "Action1"})
            Ribbon.AddButton("Home", "Calculate", name, QString::fromLatin1(name) + " command");
        for (const char* name : {"acCalculator", "bbtOptions", "acManual"})
            Ribbon.AddButton("Home", "Tools", name, QString::fromLatin1(name) + " command");
        auto* field = new QLineEdit;
        field->setObjectName("toolsField");
        Ribbon.Group("Home", "Tools")->AddItem(field);
        Ribbon.resize(3000, 120);
        Ribbon.show();
        Settle();
    }
    void Settle()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    TKXRibbonGroup* G(const char* Caption) { return Ribbon.FindGroup("Home", Caption); }
};

TEST(KXRibbon, GroupsGoSmallThenCollapseAsTheRibbonNarrows)
{
    TShownRibbon f;
    for (const char* g : {"Project", "Calculate", "Tools"}) EXPECT_EQ(f.G(g)->Size(), TRibbonGroupSize::Large) << g;
    const int large = f.Ribbon.GroupsWidth();
    int collapsedAll = 0;
    // From wide to narrow: the tab always fits (or every group is collapsed), never
    // scrolls, and no group grows back as the room shrinks.
    QList<TRibbonGroupSize> before = {TRibbonGroupSize::Large, TRibbonGroupSize::Large, TRibbonGroupSize::Large};
    for (int width = large + 40; width > 150; width -= 40) {
        f.Ribbon.resize(width, 120);
        f.Settle();
        QList<TRibbonGroupSize> now;
        for (const char* g : {"Project", "Calculate", "Tools"}) now << f.G(g)->Size();
        const bool allCollapsed = now.count(TRibbonGroupSize::DropDown) == 3;
        EXPECT_TRUE(f.Ribbon.GroupsWidth() <= f.Ribbon.AvailableWidth() || allCollapsed) << width;
        auto* scroll = qobject_cast<QScrollArea*>(f.Ribbon.currentWidget());
        ASSERT_NE(scroll, nullptr);
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << width;
        int sum = 0, sumBefore = 0;
        for (int i = 0; i < 3; ++i) sum += int(now[i]), sumBefore += int(before[i]);
        EXPECT_GE(sum, sumBefore) << width;
        before = now;
        if (allCollapsed) ++collapsedAll;
    }
    EXPECT_GT(collapsedAll, 0);
    // The last group went small before the first did.
    f.Ribbon.resize(large - 10, 120);
    f.Settle();
    EXPECT_EQ(f.G("Project")->Size(), TRibbonGroupSize::Large);
    EXPECT_NE(f.G("Tools")->Size(), TRibbonGroupSize::Large);
    // Wide again: all large.
    f.Ribbon.resize(large + 40, 120);
    f.Settle();
    for (const char* g : {"Project", "Calculate", "Tools"}) EXPECT_EQ(f.G(g)->Size(), TRibbonGroupSize::Large) << g;
}

TEST(KXRibbon, SmallButtonsStandThreeToAColumnAndLargeOnesOneEach)
{
    TShownRibbon f;
    TKXRibbonGroup* project = f.G("Project");
    auto xs = [project] {
        QList<int> x;
        for (QWidget* w : project->Items()) x << w->mapTo(project, QPoint(0, 0)).x();
        return x;
    };
    project->SetSize(TRibbonGroupSize::Small);
    f.Settle();
    QList<int> x = xs();
    ASSERT_EQ(x.size(), 6);
    EXPECT_EQ(x[0], x[1]);
    EXPECT_EQ(x[1], x[2]);
    EXPECT_LT(x[2], x[3]);
    EXPECT_EQ(x[3], x[5]);
    for (QWidget* w : project->Items()) {
        auto* b = qobject_cast<QToolButton*>(w);
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        EXPECT_EQ(b->iconSize(), QSize(16, 16));
    }
    project->SetSize(TRibbonGroupSize::Large);
    f.Settle();
    x = xs();
    for (int i = 1; i < x.size(); ++i) EXPECT_LT(x[i - 1], x[i]) << i;
    EXPECT_EQ(qobject_cast<QToolButton*>(project->Items().front())->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST(KXRibbon, ACollapsedGroupsMenuHoldsItsCommandsAndLendsItsFields)
{
    TShownRibbon f;
    TKXRibbonGroup* tools = f.G("Tools");
    f.Ribbon.Action("acManual")->setVisible(false);
    f.Settle();
    auto* field = f.Ribbon.findChild<QLineEdit*>("toolsField");
    ASSERT_NE(field, nullptr);
    // (The ribbon is wide: a fit would lay the group out again.)
    tools->SetSize(TRibbonGroupSize::DropDown);
    EXPECT_FALSE(tools->DropDownButton()->isHidden());
    const QList<QAction*> rows = tools->DropDownMenu()->actions();
    EXPECT_TRUE(rows.contains(f.Ribbon.Action("acCalculator")));
    EXPECT_TRUE(rows.contains(f.Ribbon.Action("bbtOptions")));
    // A hidden command has no row; the field is in the menu while the group is collapsed.
    EXPECT_FALSE(rows.contains(f.Ribbon.Action("acManual")));
    EXPECT_FALSE(tools->isAncestorOf(field));
    // A row runs its command.
    int runs = 0;
    QObject::connect(f.Ribbon.Action("bbtOptions"), &QAction::triggered, [&runs] { ++runs; });
    f.Ribbon.Action("bbtOptions")->trigger();
    EXPECT_EQ(runs, 1);
    // Expanded again, the field is back in the group, still shown, and still an item.
    tools->SetSize(TRibbonGroupSize::Large);
    EXPECT_TRUE(tools->isAncestorOf(field));
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(tools->Items().contains(field));
    EXPECT_TRUE(tools->DropDownButton()->isHidden());
    EXPECT_EQ(tools->Caption(), "Tools");
    // A ribbon that goes while a group is collapsed takes the lent field along.
    tools->SetSize(TRibbonGroupSize::DropDown);
}

// A command that is on or off (the method's "Use MILP Solver") shows it in a collapsed
// group's menu by a tick of its own, also with an icon, which the menu style drew the same
// sunk or not.
TEST(KXRibbon, ACollapsedGroupsOnOffRowShowsATick)
{
    TShownRibbon f;
    QToolButton* b = f.Ribbon.AddButton("Home", "Tools", "bbTickable", "Use it");
    QAction* a = b->defaultAction();
    a->setCheckable(true);
    QPixmap icon(16, 16);
    icon.fill(Qt::darkBlue);
    a->setIcon(QIcon(icon));
    TKXRibbonGroup* tools = f.G("Tools");
    tools->SetSize(TRibbonGroupSize::DropDown);
    QMenu* menu = tools->DropDownMenu();
    ASSERT_TRUE(menu->actions().contains(a));
    QStyleOptionMenuItem opt;
    struct TMenu : QMenu {
        using QMenu::initStyleOption;
    };
    static_cast<TMenu*>(menu)->initStyleOption(&opt, a);
    EXPECT_EQ(opt.checkType, QStyleOptionMenuItem::NonExclusive);
    // The row's icon is not drawn in place of the tick.
    EXPECT_TRUE(opt.icon.isNull());
    tools->SetSize(TRibbonGroupSize::Large);
}

// Items enabled or disabled (a calculation freezes the window's controls and thaws them)
// change no group's width: the groups are not fitted again for it, which cost a running
// calculation a layout of the whole tab each time. An item shown or hidden still refits.
TEST(KXRibbon, EnablingOrDisablingItemsFitsTheGroupsOnlyWhereAGroupComesOrGoes)
{
    TShownRibbon f;
    TKXRibbonGroup* tools = f.G("Tools");
    // (The ribbon is wide: a fit would lay the collapsed group out large again.)
    tools->SetSize(TRibbonGroupSize::DropDown);
    for (bool enabled : {false, true}) {
        for (QWidget* w : f.G("Project")->Items()) w->setEnabled(enabled);
        f.Ribbon.setEnabled(enabled);
        f.Settle();
        EXPECT_EQ(tools->Size(), TRibbonGroupSize::DropDown) << enabled;
    }
    // Inside a bracket too.
    {
        TKXRibbonUpdate bracket(f.Ribbon);
        f.Ribbon.setEnabled(false);
    }
    f.Settle();
    EXPECT_EQ(tools->Size(), TRibbonGroupSize::DropDown);
    f.Ribbon.setEnabled(true);
    // A collapsing tab whose group goes when its items are disabled: the rest fit again.
    f.Ribbon.CollapseDisabledGroups("Home");
    f.Settle();
    EXPECT_EQ(tools->Size(), TRibbonGroupSize::Large);
    tools->SetSize(TRibbonGroupSize::DropDown);
    for (QWidget* w : f.G("Calculate")->Items()) w->setEnabled(false);
    f.Settle();
    EXPECT_TRUE(f.G("Calculate")->isHidden());
    EXPECT_EQ(tools->Size(), TRibbonGroupSize::Large);
    // In a bracket the group goes when the bracket ends; enabled again, it comes back.
    {
        TKXRibbonUpdate bracket(f.Ribbon);
        for (QWidget* w : f.G("Project")->Items()) w->setEnabled(false);
        EXPECT_FALSE(f.G("Project")->isHidden());
    }
    EXPECT_TRUE(f.G("Project")->isHidden());
    for (const char* g : {"Project", "Calculate"})
        for (QWidget* w : f.G(g)->Items()) w->setEnabled(true);
    EXPECT_FALSE(f.G("Project")->isHidden());
    EXPECT_FALSE(f.G("Calculate")->isHidden());
    // An item hidden refits.
    tools->SetSize(TRibbonGroupSize::DropDown);
    f.Ribbon.Action("newBarButton")->setVisible(false);
    f.Settle();
    EXPECT_EQ(tools->Size(), TRibbonGroupSize::Large);
}

TEST(KXRibbon, ItemsAreTakenOutOrClearedAndAnItemAddedAgainMoves)
{
    TShownRibbon f;
    TKXRibbonGroup* tools = f.G("Tools");
    auto* field = f.Ribbon.findChild<QLineEdit*>("toolsField");
    ASSERT_TRUE(tools->TakeItem(field));
    EXPECT_EQ(field->parentWidget(), nullptr);
    EXPECT_FALSE(tools->TakeItem(field));
    EXPECT_EQ(tools->Items().size(), 3);
    // Added again: once, at its new place.
    QWidget* first = tools->Items().front();
    tools->AddItem(first);
    EXPECT_EQ(tools->Items().size(), 3);
    EXPECT_EQ(tools->Items().back(), first);
    tools->ClearItems();
    EXPECT_TRUE(tools->Items().isEmpty());
    f.Settle();
    EXPECT_TRUE(tools->isHidden());
    delete field;
}

TEST(KXRibbon, CommandsGetTheThemesIconsOrTheProgramsOwn)
{
    // Adwaita is installed with the program (scripts/install-deps.sh).
    EXPECT_FALSE(RibbonIcon("acSave").isNull());
    const QIcon own = RibbonIcon("bbtnEconomy");
    ASSERT_FALSE(own.isNull());
    EXPECT_FALSE(own.pixmap(32, 32).isNull());
    EXPECT_FALSE(RibbonIcon("group:Economy").isNull());
    EXPECT_TRUE(RibbonIcon("noSuchCommand").isNull());
    // Every own drawing the table names is there.
    for (const char* name : {"bbtProductionGraphic", "bbtSankey", "bbtnExternalConditions", "bbtCharts", "ribbonGroupDropDown"})
        EXPECT_FALSE(RibbonIcon(name).pixmap(16, 16).isNull()) << name;
    TKXRibbon ribbon;
    ribbon.AddButton("Home", "File", "acSave", "Save");
    EXPECT_FALSE(ribbon.Action("acSave")->icon().isNull());
}

TEST(KXRibbon, AFixedListOpensOnAClickIntoItsText)
{
    TKXBarEditItem item(TBarEditKind::ekCombo, "cbSites", QString());
    item.SetEditable(false);
    item.SetItems({"Site 1", "Site 2"});
    item.show();
    auto* combo = qobject_cast<QComboBox*>(item.Editor());
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&item));
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton, {}, QPoint(5, combo->lineEdit()->height() / 2));
    EXPECT_TRUE(combo->view()->isVisible());
    combo->hidePopup();
    // A list that takes typing keeps the click for the cursor.
    item.SetEditable(true);
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton, {}, QPoint(5, combo->lineEdit()->height() / 2));
    EXPECT_FALSE(combo->view()->isVisible());
}

}  // namespace
}  // namespace kx
