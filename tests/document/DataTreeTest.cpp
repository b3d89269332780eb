// Data items, the data tree with components and connections, its queries, renaming
// and the legacy identifiers of the diagram data.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "platform/stream/Streams.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

namespace kx::test {

// Builds small trees of TKVSubData nodes and checks how they are streamed, named, searched and
// renamed. A node gets its item from the class name passed to SetDataClassName, so the fixture
// registers both item classes before a test builds anything. Alternatives live in the shared
// KVMainList(), which is emptied around each test, and the rename and query tests depend on which
// one is current. Category() supplies the usual starting tree, and Written() turns an object into
// bytes so that whole trees can be compared.
class TTreeItem : public TKVBaseData {
    KX_STREAMED_CLASS(TTreeItem)
public:
    QString Symbol;
    double Power = 0;
};
KX_DEFINE_PERSISTENT_CLASS(TTreeItem, TKVBaseData)
void TTreeItem::DeclareProperties(TPropertyDecl<TTreeItem>& p)
{
    // Only the properties this class adds are declared here. Inherited ones such as DataName and
    // Color are streamed too, as the printed text in the first test shows.
    p.Prop("Symbol", &TTreeItem::Symbol);
    p.Prop("Power", &TTreeItem::Power);
}
// Has no properties of its own. It stands for a class that differs from TTreeItem, both for an
// item with a matching id and for a node whose class is changed.
class TOtherItem : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};
KX_DEFINE_PERSISTENT_CLASS(TOtherItem, TKVBaseData)

namespace {
// Serves as the equality test for trees: two objects with the same bytes agree in every property
// that is written.
QByteArray Written(TPersistent& obj)
{
    TMemoryStream s;
    WriteObjectToStream(s, obj);
    return s.Bytes();
}

struct DataTree : ::testing::Test {
    void SetUp() override
    {
        // Must come before any SetDataClassName call, which needs the class to be known by name.
        RegisterSubDataClasses();
        RegisterClass(TTreeItem::StaticClassInfo());
        RegisterClass(TOtherItem::StaticClassInfo());
        KVMainList().Clear();
        MainWindowState() = {};
        RegisterQELDialogsImpl();
        // The rename test counts the recorded requests, so it has to start from none.
        THeadlessDialogs::Clear();
    }
    void TearDown() override { KVMainList().Clear(); }

    // An alternative with a category (base id 300) holding items of the given names.
    TKVSubData& Category(TKVMain& m, std::initializer_list<const char*> names)
    {
        auto& cat = static_cast<TKVSubData&>(m.Root().AddItem());
        // The class name goes first, because BaseData() has no item of this class to offer before
        // it is set.
        cat.SetDataClassName("TTreeItem");
        cat.SetBaseID(300);
        cat.BaseData()->SetDataName("Units");
        for (const char* n : names) {
            auto& node = static_cast<TKVSubData&>(cat.SubData().AddItem());
            node.SetDataClassName("TTreeItem");
            // The name is set on the item directly, which does not make it unique. The naming test
            // relies on this to get two items called "A" in one category.
            node.BaseData()->SetDataName(n);
        }
        return cat;
    }
};
}  // namespace

TEST_F(DataTree, TreeWithComponentsAndConnectionsStreamsAndReadsBackEqual)
{
    TKVSubData top;
    top.SetDataClassName("TTreeItem");
    top.SetBaseID(300);
    top.BaseData()->SetDataName("Units");
    TKVSubData* boiler = top.New(2, "", "Boiler", "TTreeItem", "TUnitForm", false, 0);
    auto* item = static_cast<TTreeItem*>(boiler->BaseData());
    item->Symbol = "B1";
    item->Power = 2.5;
    // Printed as decimal 255 in the text checked at the end of this test.
    item->SetColor(0x0000FF);
    TKVGraphComponent& gc = item->GetPrimaryGraphComponents().Add();
    gc.SiteID = 7;
    gc.GraphicalComponent()->SetShape(gsKXV5Circle);
    gc.GraphicalComponent()->SetUnitType(gutECU);
    gc.GraphicalComponent()->SetFileName("KX:boiler");
    gc.GraphicalComponent()->SetLeft(40);
    TKVConnection& con = item->Connections().Add();
    con.StartID = item->UniqueID();
    con.EndID = 42;
    con.SiteID = 7;
    con.ConType = ctFuelOutputToFuelConsumer;
    // Two different indexes are set on purpose: the user's 3 must win over the 5 set after it,
    // both here and after reading back.
    con.GraphicalConnection()->SetUserStartConnectionIndex(3);
    con.GraphicalConnection()->SetStartConnectionIndex(5);
    con.GraphicalConnection()->SetInternalButtons({QPoint(1, 2), QPoint(30, 40)});

    const QByteArray bytes = Written(top);
    TKVSubData back;
    TMemoryStream in(bytes);
    // The list is shared between reads, so entries from an earlier one would fail the check below.
    UnknownDataFields().clear();
    ReadObjectFromStream(in, back, true);
    EXPECT_TRUE(UnknownDataFields().isEmpty()) << UnknownDataFields().join(", ").toStdString();
    ASSERT_EQ(back.SubData().Count(), 1);
    // The cast succeeds only if the class name in the stream led to an item of the right class.
    auto* item2 = dynamic_cast<TTreeItem*>(back.SubData().Items(0).BaseData());
    ASSERT_NE(item2, nullptr);
    EXPECT_EQ(item2->UniqueID(), item->UniqueID());
    EXPECT_EQ(item2->Symbol, "B1");
    EXPECT_EQ(item2->RawColor(), 0x0000FF);
    const TGraphicalComponent* c2 = item2->GetPrimaryGraphComponents().Items(0).GraphicalComponent();
    EXPECT_EQ(c2->Shape(), gsKXV5Circle);
    EXPECT_EQ(c2->Left(), 40);
    // The component must point to the item that was read, not to the original it was written from.
    EXPECT_EQ(c2->Data(), item2);
    const TGraphicalConnection* g2 = item2->Connections().Items(0).GraphicalConnection();
    EXPECT_EQ(g2->StartConnectionIndex(), 3);  // the user's index stays the effective one
    EXPECT_EQ(g2->InternalButtons().size(), 2u);
    EXPECT_EQ(item2->Connections().Items(0).ConType, ctFuelOutputToFuelConsumer);
    // Reading set the modified times to now; everything else is equal.
    item2->SetModifiedTime(item->ModifiedTime());
    back.BaseData()->SetModifiedTime(top.BaseData()->ModifiedTime());
    // Covers what is not compared one by one above, such as Power, the end id and the positions of
    // the internal buttons.
    EXPECT_EQ(Written(back), bytes);

    // Free Pascal's reader prints the same stream.
    const QString fpc = QStandardPaths::findExecutable("fpc");
    // By now all checks of the tree itself have run; only the comparison with the Pascal reader is
    // left out.
    if (fpc.isEmpty()) GTEST_SKIP() << "fpc not installed";
    const QString dir = NewTempFolder("tree");
    // The source is compiled from a copy, so the program is built in the temporary folder and is
    // started from there below.
    QFile::copy(kx::test::DataFile(QStringLiteral("object_stream/ResourceToText.pas")), dir + "/ResourceToText.pas");
    QFile f(dir + "/tree.bin");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the buffered bytes, which the other process would otherwise not find in the
    // file.
    f.close();
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(fpc, {"-Mobjfpc", "-v0", "ResourceToText.pas"});
    // Compiling gets its own limit of two minutes, while running the finished program keeps the
    // usual one.
    ASSERT_TRUE(p.waitForFinished(120000));
    p.start(dir + "/ResourceToText", {dir + "/tree.bin"});
    ASSERT_TRUE(p.waitForFinished(test::WaitLimitMs));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The stream's root is a TEnvelope with the tree under its property Obj, hence the prefix.
    // Enumerations must appear by identifier and not by number, so renaming an enumeration value
    // changes the format.
    for (const char* s : {"object TEnvelope", "Obj.DataClassName = 'TTreeItem'", "DataName = 'Boiler'",
                          "GraphicalComponent.FileName = 'KX:boiler'", "GraphicalComponent.Shape = gsKXV5Circle",
                          "GraphicalComponent.UnitType = gutECU", "GraphicalConnection.UserStartConnectionIndex = 3",
                          "ConType = ctFuelOutputToFuelConsumer", "Color = 255"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
}

TEST_F(DataTree, LegacyIdentifiersMapAsTheTablesSay)
{
    struct Case {
        const TEnumInfo& info;
        std::span<const TOrdTypePair> table;
        const char* ident;
        // A plain integer, because the rows mix several enumerations and -1 stands for an
        // identifier that is not found.
        int32_t expected;
    } cases[] = {
        {EnumInfo<TGraphicalShapes>(), LegacyGraphicalShapes(), "gsEllipse", gsKXV5Circle},
        {EnumInfo<TGraphicalShapes>(), LegacyGraphicalShapes(), "gsKXV5Ellipse", gsKXV5Ellipse},
        {EnumInfo<TGraphicalShapes>(), LegacyGraphicalShapes(), "gsPic", gsKXV5Default},
        {EnumInfo<TGraphicalUnitType>(), LegacyGraphicalUnitTypes(), "gutFuel", gutStore},
        {EnumInfo<TGraphicalUnitType>(), LegacyGraphicalUnitTypes(), "gutSiteInSite", gutSite},
        {EnumInfo<TGraphicalConnectionTypes>(), LegacyGraphicalConnectionTypes(), "gctBezierLine", gctKXV5CornerLine},
        {EnumInfo<TConnectionType>(), LegacyConnectionTypes(), "ctHeatStorageToHeatDemand", ctStoreToFuelConsumer},
        {EnumInfo<TConnectionType>(), LegacyConnectionTypes(), "ctElProdToElCon", ctFuelOutputToFuelConsumer},
        {EnumInfo<TConnectionType>(), LegacyConnectionTypes(), "ctnotset", -1},  // letter case counts
        {EnumInfo<TConnectionType>(), LegacyConnectionTypes(), "ctBogus", -1},
    };
    // A current identifier keeps its own value although an older one may map elsewhere:
    // gsKXV5Ellipse stays itself, while gsEllipse becomes gsKXV5Circle.
    for (const Case& c : cases)
        EXPECT_EQ(EnumValueWithLegacy(c.info, c.table, QString::fromLatin1(c.ident)), c.expected) << c.ident;
    // Pins the table sizes, so an entry added or dropped by accident is noticed.
    EXPECT_EQ(LegacyGraphicalUnitTypes().size(), 39u);
    EXPECT_EQ(LegacyGraphicalShapes().size(), 6u);
}

TEST_F(DataTree, NewNamesUniquelyAndMakeNameUniqueChecksAgain)
{
    TKVMain& m = KVMainList().Add();
    SetCurrentKVMain(&m);
    TKVSubData& cat = Category(m, {"Boiler", "Boiler_1"});
    // Boiler and Boiler_1 are taken, so the count goes on to 2.
    EXPECT_EQ(cat.New(0, "", "Boiler", "TTreeItem", "", false, 0)->GetName(), "Boiler_2");
    // With the flag set, the prefix is joined by a space as long as that name is free. The same
    // call again finds "New Boiler" taken and builds the numbered name without the space.
    EXPECT_EQ(cat.New(0, "New", "Boiler", "TTreeItem", "", true, 0)->GetName(), "New Boiler");
    EXPECT_EQ(cat.New(0, "New", "Boiler", "TTreeItem", "", true, 0)->GetName(), "NewBoiler_1");
    EXPECT_EQ(cat.New(0, "", "boiler", "TTreeItem", "", false, 0)->GetName(), "boiler");  // case counts

    // "A", "A", "A_1": the second A must not become a second A_1.
    TKVSubData& cat2 = Category(m, {"A", "A_1", "A"});
    // MakeNameUnique renames the item as well as returning the name: the lookup below finds it as
    // A_2.
    EXPECT_EQ(cat2.SubData().Items(2).MakeNameUnique(), "A_2");
    // An item's own name does not count as taken, so a name that is already unique is kept.
    EXPECT_EQ(cat2.SubData().Items(1).MakeNameUnique(), "A_1");
    EXPECT_NE(m.GetDataByDataName(cat2.BaseData(), "a_2", "", ""), nullptr);  // lookups ignore case
}

TEST_F(DataTree, NewIdsAreNeverZeroNorInUseAndStoredZeroIsRedrawn)
{
    // A fixed seed makes every run draw the same ids.
    SeedUniqueIDGenerator(1);
    // The items are kept alive for the whole loop because an id is given free when its item is
    // destroyed, as checked below.
    std::vector<std::unique_ptr<TTreeItem>> items;
    QSet<uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        items.push_back(std::make_unique<TTreeItem>());
        const uint32_t id = items.back()->UniqueID();
        EXPECT_NE(id, 0u);
        // The upper limit is 2^31 - 2, so an id also fits a signed 32-bit integer.
        EXPECT_LE(id, 2147483646u);
        EXPECT_FALSE(seen.contains(id));
        seen.insert(id);
    }
    EXPECT_TRUE(UniqueIDInUse(items[0]->UniqueID()));
    // Copied first, since the item cannot be asked once it is gone.
    const uint32_t gone = items[0]->UniqueID();
    items[0].reset();
    EXPECT_FALSE(UniqueIDInUse(gone));

    TTreeItem a;
    a.SetUniqueID(1);
    a.SetUniqueID(0);
    EXPECT_NE(a.UniqueID(), 1u);
    TTreeItem clone;
    a.CloneBaseData(clone);
    // The clone has the 1 that was set before the zero, not the id that a reports now.
    EXPECT_EQ(clone.UniqueID(), 1u);
}

TEST_F(DataTree, QueriesOfAnAlternative)
{
    TKVMain& m = KVMainList().Add();
    SetCurrentKVMain(&m);
    TKVSubData& cat = Category(m, {"X", "Y"});
    for (int32_t id : {200, 200, 350}) static_cast<TKVSubData&>(m.Root().AddItem()).SetBaseID(id);
    // Each base id is listed once, at its first appearance: the nodes hold 300, 200, 200, 350.
    EXPECT_EQ(m.GetCurrentBaseIDs(), (std::vector<int32_t>{300, 200, 350}));
    EXPECT_EQ(m.GetDataCount(cat.BaseData()), 2);
    EXPECT_EQ(m.GetDataCount(nullptr), 0);
    // The two items have indexes 0 and 1. An index past the end gives null and does not throw.
    EXPECT_EQ(m.GetData(cat.BaseData(), 2), nullptr);
    EXPECT_EQ(m.GetDataName(cat.BaseData(), 1), "Y");
    EXPECT_EQ(m.GetDataLevel0(300), cat.BaseData());

    // A counterpart of another class with the same id is no counterpart.
    TKVMain& alt = KVMainList().Add();
    TKVSubData& altCat = Category(alt, {});
    auto& odd = static_cast<TKVSubData&>(altCat.SubData().AddItem());
    odd.SetDataClassName("TOtherItem");
    TKVBaseData* x = cat.SubData().Items(0).BaseData();
    // Gives two items of different classes the same id. The search by item then rejects the match
    // because of the class, while the search by id alone accepts it.
    odd.BaseData()->SetUniqueID(x->UniqueID());
    EXPECT_EQ(alt.GetSubDataByIdAndBaseData(x), nullptr);
    EXPECT_EQ(alt.GetSubDataById(x->UniqueID()), &odd);

    QStringList names;
    m.GetDataNameList(names, true, 300);
    EXPECT_EQ(names, QStringList({"UNITS", "X", "Y", "UNITS", ""}));
}

// An item's node is found from the item alone: in its own alternative and branch only,
// never for an item that is freed (callers may hold such an address), and for the new
// item after the node's class changed.
TEST_F(DataTree, AnItemsNodeIsFoundInItsOwnAlternativeAndBranchOnly)
{
    TKVMain& m = KVMainList().Add();
    TKVMain& other = KVMainList().Add();
    TKVSubData& cat = Category(m, {"X", "Y"});
    TKVSubData& otherCat = Category(other, {"Z"});
    TKVSubData& x = cat.SubData().Items(0);
    // Lies two levels below the category (Units, X, deep), so the searches must go deeper than
    // direct children.
    auto& deep = static_cast<TKVSubData&>(x.SubData().AddItem());
    deep.SetDataClassName("TTreeItem");

    EXPECT_EQ(m.GetSubData(deep.BaseData()), &deep);
    EXPECT_EQ(m.GetSubData(cat.BaseData()), &cat);
    EXPECT_EQ(cat.GetItemByBaseData(deep.BaseData()), &deep);
    EXPECT_EQ(x.GetItemByBaseData(deep.BaseData()), &deep);
    EXPECT_EQ(cat.SubData().Items(1).GetItemByBaseData(deep.BaseData()), nullptr);  // a sibling's branch
    EXPECT_EQ(deep.GetItemByBaseData(x.BaseData()), nullptr);                       // above, not below
    // The item exists, but in the other alternative, so this one must not find it.
    EXPECT_EQ(m.GetSubData(otherCat.SubData().Items(0).BaseData()), nullptr);
    EXPECT_EQ(other.GetSubData(otherCat.SubData().Items(0).BaseData()), &otherCat.SubData().Items(0));
    EXPECT_EQ(m.GetDataCount(x.BaseData()), 1);

    // A changed class frees the old item and makes a new one.
    const TKVBaseData* before = deep.BaseData();
    deep.SetDataClassName("TOtherItem");
    ASSERT_NE(deep.BaseData(), nullptr);
    EXPECT_EQ(m.GetSubData(deep.BaseData()), &deep);
    // The new item may be allocated at the address just freed. Then the old address rightly finds
    // the node, so the check applies only if the two differ.
    if (before != deep.BaseData()) {
        EXPECT_EQ(m.GetSubData(before), nullptr);
    }

    // A deleted branch: its items' addresses find nothing any more.
    const TKVBaseData* freedX = x.BaseData();
    const TKVBaseData* freedDeep = deep.BaseData();
    // Deleting X also frees the item below it, so a search must fail for both addresses.
    cat.SubData().Delete(0);
    EXPECT_EQ(m.GetSubData(freedX), nullptr);
    EXPECT_EQ(m.GetSubData(freedDeep), nullptr);
    EXPECT_EQ(cat.GetItemByBaseData(freedDeep), nullptr);
    EXPECT_EQ(m.GetDataCount(cat.BaseData()), 1);
    EXPECT_EQ(m.GetSubData(nullptr), nullptr);
}

TEST_F(DataTree, RenameInAnAlternativeOfAnItemOfTheReferenceIsRefused)
{
    TKVMain& ref = KVMainList().Add();
    ref.SetAltName("Reference");
    TKVMain& alt = KVMainList().Add();
    alt.SetAltName("Variant");
    TKVSubData& rc = Category(ref, {"Fuel A"});
    TKVSubData& ac = Category(alt, {});
    // Assign keeps the unique ids, and it is the shared id that marks the two items as the same
    // one. A second item merely called "Fuel A" would not do.
    ac.SubData().Assign(rc.SubData());  // the same item in both
    ASSERT_EQ(ac.SubData().Items(0).BaseData()->UniqueID(), rc.SubData().Items(0).BaseData()->UniqueID());

    // The current alternative decides: while the variant is current, SetName leaves the old name
    // in place and shows one message.
    SetCurrentKVMain(&alt);
    ac.SubData().Items(0).SetName("Fuel B");
    EXPECT_EQ(ac.SubData().Items(0).GetName(), "Fuel A");
    ASSERT_EQ(THeadlessDialogs::Requests().size(), 1u);
    EXPECT_EQ(THeadlessDialogs::Requests()[0].Msg, "Renaming not possible in alternative");

    // In the reference the new name reaches every alternative; "_Copy" runs no hooks.
    int hooks = 0;
    // The observer captures a local counter by reference, so it has to be taken out again before
    // the test returns.
    DataTreeObservers().DataNameChange = [&](TDataNameChangeHook, const QString&, const QString&) { ++hooks; };
    rc.SubData().Items(0).SetDataClassName("TTreeItem");
    // With the reference current, the same kind of rename is allowed and is carried over to the
    // item with the same id in the variant.
    SetCurrentKVMain(&ref);
    rc.SubData().Items(0).SetName("Fuel B");
    EXPECT_EQ(ac.SubData().Items(0).GetName(), "Fuel B");
    // Passing the name on to the other alternatives must not leave one of them current.
    EXPECT_EQ(CurrentKVMain(), &ref);
    DataTreeObservers() = {};
    // Hooks depend on the class name: TFuels has three, whereas the renames above were of a class
    // without any and left the counter at 0.
    EXPECT_EQ(DataNameChangeHooks("TFuels", nullptr).size(), 3);
    EXPECT_EQ(hooks, 0);  // TTreeItem has no hooks
}

TEST_F(DataTree, ReferenceRegistryKeepsEachItemOnce)
{
    // Returns whatever list the test puts in refs, so the registry can be given nulls and repeats.
    struct TRefUser : TTreeItem {
        QList<TKVBaseData*> refs;
        QList<TKVBaseData*> GetReferencesToOtherBaseData() override { return refs; }
    };
    TTreeItem site;
    site.SetDataName("Site");
    TRefUser user, none;
    user.SetDataName("User");
    // Site twice with a null between them must come out as a single reference to Site.
    user.refs = {&site, nullptr, &site};
    // Declared after the items, so it is destroyed before them and does not outlive what its
    // pointers refer to.
    TReferenceRegistry r;
    r.AddReference(&user);
    r.AddReference(&none);
    EXPECT_EQ(r.GetReferences(&user), QList<TKVBaseData*>({&site}));
    EXPECT_EQ(r.GetReferencesToData(&site), QList<TKVBaseData*>({&user}));
    EXPECT_TRUE(r.GetReferences(&none).isEmpty());
    // The item without references is registered too but gets no line of its own.
    EXPECT_EQ(r.ContentText(), "All editable data:\r\nUser : {Site}");
    // An item may be registered only once; a second attempt throws and does not merge the lists.
    EXPECT_THROW(r.AddReference(&user), Exception);
    // Site was never added itself, only referred to. Removing it still takes it out of the list
    // kept for User.
    r.DelReference(&site);
    EXPECT_TRUE(r.GetReferences(&user).isEmpty());
}

}  // namespace kx::test
