/*
 * Checks how the form of a data group borrows its context menu from the category above it and how
 * it deletes a group. The fixture builds one alternative with a "Demands" category and points the
 * category form lookup at a fake, so a menu command can be observed without the real demands form.
 * The tests then hang groups below the category, set one as the form's node and call the form's
 * menu or delete method. Questions asked on deletion go to headless dialogs, so a reply has to be
 * queued before the click.
 */
#include "overviews/ui/KVDataGroupForm.h"

#include "document/FormDataRegister.h"
#include "tests/document/ConfigFixture.h"

#include <QtGui/QActionGroup>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace kx::test {

namespace {

// A category form with a menu as the demands form has one.
class TFakeDemandsForm : public IKVCategoryForm {
public:
    TFakeDemandsForm()
    {
        Menu.addAction(QStringLiteral("New demand"));
        // The object names matter here: this entry and "Usedby1" are left out of the group's menu,
        // as is the invisible entry, while the other commands are carried over.
        Menu.addAction(QStringLiteral("Overview"))->setObjectName(QStringLiteral("meOverview"));
        Menu.addSeparator();
        Menu.addAction(QStringLiteral("Used by"))->setObjectName(QStringLiteral("Usedby1"));
        Menu.addAction(QStringLiteral("Hidden"))->setVisible(false);
        QMenu* import = Menu.addMenu(QStringLiteral("Import"));
        import->addAction(QStringLiteral("From file"));
        QAction* sorted = Menu.addAction(QStringLiteral("Sorted"));
        sorted->setCheckable(true);
        sorted->setChecked(true);
        auto* group = new QActionGroup(&Menu);
        group->addAction(sorted);
        // Node and flag are copied while the command runs. The group form puts both back before
        // trigger() returns, so a later look at FNode could not show what the command worked on.
        QObject::connect(Menu.actions()[0], &QAction::triggered, [this] {
            RunOn = FNode;
            RunNewLevel = FNewLevel;
        });
    }
    TKVSubData* Node() const override { return FNode; }
    void SetNode(TKVSubData* Node) override { FNode = Node; }
    bool NewLevel() const override { return FNewLevel; }
    void SetNewLevel(bool Value) override { FNewLevel = Value; }
    void SetUpMenuLocal() override { ++MenuBuilds; }
    QMenu* PopupMenu() override { return &Menu; }

    QMenu Menu;
    TKVSubData* FNode = nullptr;
    bool FNewLevel = false;
    int MenuBuilds = 0;
    TKVSubData* RunOn = nullptr;
    bool RunNewLevel = false;
};

class DataGroupForm : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        RegisterDataGroupClasses();
        // An alternative has to exist first, because the category is added below the root of the
        // current one.
        AddAlternative();
        Cat = &AddNode(CurrentKVMain()->Root(), "TKVBaseData", QStringLiteral("Demands"));
        Cat->SetBaseID(500);
        Cat->FormClassName = QStringLiteral("TDemandBaseForm");
        CategoryFormLookup() = [this](const QString& FormClass) -> IKVCategoryForm* {
            return FormClass == QLatin1String("TDemandBaseForm") ? &Demands : nullptr;
        };
    }
    void TearDown() override
    {
        // The lookup captures this fixture and hands out its Demands member, so it must not
        // outlive the test.
        CategoryFormLookup() = nullptr;
        ConfigFixture::TearDown();
    }
    static TKVSubData& Group(TKVSubDataColl& In, const QString& Name) { return AddNode(In, "TKVDataGroup", Name); }
    static QStringList Names(const TKVSubData& Node)
    {
        QStringList n;
        for (int32_t i = 0; i < Node.SubData().Count(); ++i) n << Node.SubData().Items(i).GetName();
        return n;
    }
    // Lists one menu level only: a separator becomes "-" and a submenu appears by its title, so
    // its entries need a call of their own.
    static QStringList Captions(const QMenu& Menu)
    {
        QStringList c;
        for (QAction* a : Menu.actions()) c << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return c;
    }

    // Not owned: the node belongs to the tree of the alternative made in SetUp, even after another
    // alternative has become current.
    TKVSubData* Cat = nullptr;
    TFakeDemandsForm Demands;
};

TEST_F(DataGroupForm, GroupsStreamAndHaveTheirFormRegisteredOnce)
{
    ASSERT_NE(GetClass(QStringLiteral("TKVDataGroup")), nullptr);
    // SetUp has registered the classes already; this second call must not add another entry, hence
    // the count of 1 below.
    RegisterDataGroupClasses();
    int entries = 0;
    for (const auto& e : FormDataRegister().Entries())
        if (e.FormClassName == QLatin1String("TKVDataGroupForm")) {
            ++entries;
            EXPECT_EQ(e.DataClassName, QStringLiteral("TKVDataGroup"));
            EXPECT_EQ(e.RootBaseID, -1);
            EXPECT_EQ(e.DataType, kdNone);
        }
    EXPECT_EQ(entries, 1);
}

TEST_F(DataGroupForm, ContextMenuOffersTheCategoryCommandsThenCopyAndDelete)
{
    TKVSubData& outer = Group(Cat->SubData(), QStringLiteral("Old"));
    TKVSubData& inner = Group(outer.SubData(), QStringLiteral("Older"));
    // The search starts two groups deep and has to pass both Older and Old to reach the category.
    EXPECT_EQ(TKVDataGroupForm::CategoryNode(&inner), Cat);

    TKVDataGroupForm form;
    form.SetNode(&inner);
    form.PopupMenuPopup();
    form.PopupMenuPopup();  // a second opening builds the same menu
    EXPECT_EQ(Demands.Node(), Cat);  // the category form had no node
    EXPECT_EQ(Demands.MenuBuilds, 2);
    EXPECT_EQ(Captions(*form.PopupMenu()),
              (QStringList{"New demand", "Import", "Sorted", "-", "Copy", "Delete"}));
    // Index 2 follows from the captions above: New demand 0, Import 1, Sorted 2. Check mark and
    // exclusive group must survive the transfer into this menu.
    QAction* sorted = form.PopupMenu()->actions()[2];
    EXPECT_TRUE(sorted->isChecked());
    EXPECT_TRUE(sorted->actionGroup() && sorted->actionGroup()->isExclusive());
    ASSERT_NE(form.PopupMenu()->actions()[1]->menu(), nullptr);
    EXPECT_EQ(Captions(*form.PopupMenu()->actions()[1]->menu()), QStringList{"From file"});

    // The command runs on the group, one level down; the form's node and flag come back.
    form.PopupMenu()->actions()[0]->trigger();
    EXPECT_EQ(Demands.RunOn, &inner);
    EXPECT_TRUE(Demands.RunNewLevel);
    EXPECT_EQ(Demands.Node(), Cat);
    EXPECT_FALSE(Demands.NewLevel());
}

TEST_F(DataGroupForm, DeletingAnEmptyGroupAsksNothing)
{
    TKVSubData& g = Group(Cat->SubData(), QStringLiteral("Empty"));
    TKVDataGroupForm form;
    form.SetNode(&g);
    form.DeleteItemClick();
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    // Read through the parent, since g refers to a node that is gone after the click.
    EXPECT_TRUE(Names(*Cat).isEmpty());
}

TEST_F(DataGroupForm, DeletingAGroupWithDataByTheAnswer)
{
    struct TGroupDeleteCase {
        TModalResult Answer;
        QStringList OuterAfter;
    };
    // Outer starts as Inner, Beside, and Inner holds Flats, Beside. With mrYes Inner disappears
    // and its items are appended in their order: Flats keeps its name, and the second Beside meets
    // the one already there and becomes Beside_1. With mrNo they go together with Inner.
    const TGroupDeleteCase cases[] = {
        {mrCancel, {"Inner", "Beside"}},
        {mrNo, {"Beside"}},
        // Kept: the items move one level up, into the outer group (a clashing name is numbered).
        {mrYes, {"Beside", "Flats", "Beside_1"}},
    };
    for (const TGroupDeleteCase& c : cases) {
        while (Cat->SubData().Count() > 0) Cat->SubData().Delete(0);
        TKVSubData& outer = Group(Cat->SubData(), QStringLiteral("Outer"));
        TKVSubData& inner = Group(outer.SubData(), QStringLiteral("Inner"));
        AddNode(outer.SubData(), "TKVBaseData", QStringLiteral("Beside"));
        AddNode(inner.SubData(), "TKVBaseData", QStringLiteral("Flats"));
        AddNode(inner.SubData(), "TKVBaseData", QStringLiteral("Beside"));
        // Requests of the previous round must not be counted, as exactly one is expected per case.
        THeadlessDialogs::Clear();
        THeadlessDialogs::PushReply(c.Answer);
        TKVDataGroupForm form;
        form.SetNode(&inner);
        form.DeleteItemClick();
        ASSERT_EQ(THeadlessDialogs::Requests().size(), 1u);
        EXPECT_EQ(THeadlessDialogs::Requests()[0].Msg,
                  QStringLiteral("The group you are about to delete contains data. Do you want to keep the data?"));
        EXPECT_EQ(Names(outer), c.OuterAfter) << c.Answer;
        // Only after Cancel does inner still refer to a node in the tree; after the other answers
        // it must not be read.
        if (c.Answer == mrCancel) {
            EXPECT_EQ(Names(inner), (QStringList{"Flats", "Beside"}));
        }
    }
}

// In the reference, keeping the data moves the counterparts in the other alternative too.
TEST_F(DataGroupForm, KeepingTheDataOfAReferenceGroupMovesItInEveryAlternative)
{
    TKVSubData& group = Group(Cat->SubData(), QStringLiteral("Old"));
    TKVSubData& flats = AddNode(group.SubData(), "TKVBaseData", QStringLiteral("Flats"));
    TKVMain* ref = CurrentKVMain();
    AddAlternative();
    TKVSubData& cat2 = AddNode(CurrentKVMain()->Root(), "TKVBaseData", QStringLiteral("Demands"));
    cat2.SetBaseID(500);
    TKVSubData& group2 = Group(cat2.SubData(), QStringLiteral("Old"));
    TKVSubData& flats2 = AddNode(group2.SubData(), "TKVBaseData", QStringLiteral("Flats"));
    // The two trees are built separately, so equal unique ids are what make category, group and
    // item counterparts. The first pair fixes the element type, which lets the others be plain
    // braces.
    for (auto [a, b] : {std::pair{Cat, &cat2}, {&group, &group2}, {&flats, &flats2}})
        b->BaseData()->SetUniqueID(a->BaseData()->UniqueID());
    // AddAlternative left the second alternative current, but the deletion has to start from the
    // reference.
    SetCurrentKVMain(ref);

    THeadlessDialogs::PushReply(mrYes);
    TKVDataGroupForm form;
    form.SetNode(&group);
    form.DeleteItemClick();
    EXPECT_EQ(Names(*Cat), QStringList{"Flats"});
    EXPECT_EQ(Names(cat2), QStringList{"Flats"});
    // Repeating the move in the other alternative must not leave that one current.
    EXPECT_EQ(CurrentKVMain(), ref);
}

}  // namespace

}  // namespace kx::test
