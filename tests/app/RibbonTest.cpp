#include "app/ui/KXRibbon.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtGui/QAction>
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

}  // namespace
}  // namespace kx
