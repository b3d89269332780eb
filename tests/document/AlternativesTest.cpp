// The project's alternatives: category nodes per module from the form/data register,
// the report tree with its year windows, change flags across alternatives, the status
// walk with its progress, duplicate-id warnings, and calculating with the current
// alternative restored afterwards.
#include "document/FormDataRegister.h"
#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/RepFormDataRegister.h"
#include "foundation/ApplicationEvents.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/ShowStatus.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <algorithm>

namespace kx::test {

// An item whose validation fails on demand.
class TCheckedItem : public TKVBaseData {
    // Pairs with KX_DEFINE_PERSISTENT_CLASS below and RegisterClass() in SetUp. The tests never
    // construct this class themselves: a node makes its item from the name "TCheckedItem" given to
    // SetDataClassName().
    KX_PERSISTENT_CLASS()
public:
    bool Bad = false;
    // Counts failing checks as well as passing ones, so a value of 0 proves that a status walk did
    // not reach this item.
    int32_t Checks = 0;
    // The faulty path logs the missing value under the item's own name before it returns stError,
    // and that entry is what the error list tests count. With Bad off, the inherited check
    // decides.
    TStatus GetStatus() override
    {
        ++Checks;
        if (Bad) {
            ErrorlistAdd(GetDataName(), QStringLiteral("missing value"));
            return stError;
        }
        return TKVBaseData::GetStatus();
    }
};
KX_DEFINE_PERSISTENT_CLASS(TCheckedItem, TKVBaseData)

namespace {

// A calculation run that does what the test says.
struct TScript {
    // The defaults describe a run that succeeds and has no side effects, so a test sets just the
    // fields in which its run differs.
    bool Ok = true;
    bool Throw = false;
    int32_t Runs = 0;
    // Not owned. The item has to outlive the run, and SetUp drops the pointer by assigning a fresh
    // TScript.
    TKVBaseData* Touch = nullptr;  // the run marks this item changed (derived data)
    std::function<void()> During;  // what happens while the run goes on
};
// The factory creates the calculation objects inside Calculate(), where a test can't reach them.
// This one static instance is how a test gives them orders beforehand and reads the run count
// afterwards.
TScript& Script()
{
    static TScript s;
    return s;
}
// The steps run in a fixed order: count, touch, During, throw, outcome. A raising run is therefore
// still counted and still touches its item, and During may change Throw or Ok for the run it is
// part of.
class TScriptedCalculation : public TCalculation {
public:
    void RunCalculation() override
    {
        ++Script().Runs;
        if (Script().Touch) Script().Touch->SetChanged(true);
        if (Script().During) Script().During();
        if (Script().Throw) throw Exception(QStringLiteral("run failed"));
        // Set last, so a raising run leaves CalcOk as the base class initialised it.
        CalcOk = Script().Ok;
    }
};

// Plays the application around the alternatives. The hooks installed in SetUp read and write these
// members, so a test changes the project's surroundings by assigning a member and sees what the
// code stored by reading it back.
struct Alternatives : ::testing::Test {
    // Per-alternative state of the project identification and the settings object.
    QHash<TKVMain*, bool> calcDone;
    bool autoCalc = true;
    bool versionDiffers = false;
    int32_t module = kModuleDesign;
    TByteSet subModules;
    bool market = false;
    // Both lists keep the order of the calls. Plain messages and error dialogs share one list, so
    // a test that compares the whole list also shows that no other message came up.
    QStringList backups, messages;

    // The list, the hooks, the registers and the script are process-wide, so each is emptied
    // before the test starts. The data classes are registered here because the tests later name
    // them by string.
    void SetUp() override
    {
        RegisterSubDataClasses();
        RegisterBaseDataClasses();
        RegisterClass(TCheckedItem::StaticClassInfo());
        KVMainList().Clear();
        MainWindowState() = {};
        // Hooks that are not assigned below stay empty until a test sets them, which leaves no
        // answer from an earlier test behind.
        KVMainHooks() = {};
        FormDataRegister().Clear();
        RepFormDataRegister().Clear();
        KXAppContext().Reset();
        Script() = {};
        SetDefaultCalculationClass([] { return std::make_unique<TScriptedCalculation>(); });
        TKVMainHooks& h = KVMainHooks();
        // The lambdas capture the fixture and read its members when they are called. A test can
        // therefore change module, subModules or market between two calls without installing a
        // hook again.
        h.GetSelectedModule = [this] { return module; };
        h.GetSelectedSubModules = [this] { return subModules; };
        h.MarketModuleSelected = [this] { return market; };
        h.GetAutoCalc = [this] { return autoCalc; };
        h.SetAutoCalc = [this](bool v) { autoCalc = v; };
        h.GetPVersionDifferSversion = [this] { return versionDiffers; };
        h.SetPVersionDifferSversion = [this](bool v) { versionDiffers = v; };
        h.HasProjectID = [] { return true; };
        // The calculated state belongs to the alternative that is current at the moment of the
        // call, not to one passed in. An alternative without an entry reads as not calculated,
        // because value() yields false for a missing key.
        h.GetCalcDone = [this] { return calcDone.value(CurrentKVMain()); };
        h.SetCalcDone = [this](bool v) { calcDone[CurrentKVMain()] = v; };
        h.Backup = [this](bool forced) { backups << (forced ? "forced" : "unforced"); };
        h.ShowMessage = [this](const QString& m) { messages << m; };
        h.ShowErrorDialog = [this](const QString& m) { messages << m; };
    }
    void TearDown() override
    {
        // The alternatives go while the hooks still point at a living fixture. The hooks are
        // dropped next, since their lambdas hold this and some tests add lambdas that refer to
        // their own locals.
        KVMainList().Clear();
        KVMainHooks() = {};
        FormDataRegister().Clear();
        RepFormDataRegister().Clear();
        // The default class is process-wide too; without this, alternatives made by later tests
        // could run the scripted calculation.
        SetDefaultCalculationClass([] { return std::make_unique<TNullCalculation>(); });
        FreeStatusMsg();
    }

    // The list keeps the alternative and the caller gets a reference to it. The first one added
    // becomes current and later ones leave the current alternative alone, so a test that wants
    // another one calls SetCurrentKVMain() itself.
    TKVMain& AddAlternative(const char* name)
    {
        TKVMain& m = KVMainList().Add();
        m.SetAltName(QString::fromLatin1(name));
        if (!CurrentKVMain()) SetCurrentKVMain(&m);
        return m;
    }
    // A category (base id 600) with checked items of the given names; all flags clear.
    TKVSubData& Units(TKVMain& m, std::initializer_list<const char*> names)
    {
        // Makes m current while its nodes and items are built. The guard puts the earlier
        // alternative back on return, so filling a second alternative does not change which one
        // the test works in.
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&m);
        // The cast is unchecked: it relies on the root tree creating TKVSubData nodes. The same
        // holds for the child nodes below.
        auto& cat = static_cast<TKVSubData&>(m.Root().AddItem());
        cat.SetBaseID(600);
        // Has to come before BaseData() is used, because the class name determines which item the
        // node holds. The category's own item is a TCheckedItem as well, which lets a test count
        // its checks too.
        cat.SetDataClassName("TCheckedItem");
        cat.BaseData()->SetDataName("Units");
        for (const char* n : names) {
            auto& node = static_cast<TKVSubData&>(cat.SubData().AddItem());
            node.SetDataClassName("TCheckedItem");
            node.BaseData()->SetDataName(QString::fromLatin1(n));
        }
        // Comes after all the naming, so that nothing done while building is left standing as a
        // change. Together with calcDone this gives the state in which CalcDataChanged() answers
        // false, and each test then sets just the flag it is about.
        m.ResetDataChanged();
        m.ResetCalcDataChanged();
        calcDone[&m] = true;
        return cat;
    }
    // Valid only for categories made by Units(): the cast is unchecked, and an item of another
    // class would be read as a TCheckedItem. The index counts from 0 in the order of the names
    // given.
    static TCheckedItem* Item(TKVSubData& cat, int32_t i)
    {
        return static_cast<TCheckedItem*>(cat.SubData().Items(i).BaseData());
    }

    // Keeps the order of the tree, so comparing the result with a list also checks that the
    // categories stand in the right sequence.
    static std::vector<int32_t> RootIDs(TKVMain& m)
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < m.Root().Count(); ++i) ids.push_back(m.Root().Items(i).BaseID());
        return ids;
    }
    // A category that is not in the tree gives an empty list, just like one without children.
    // Callers that need to tell the two apart have to look at RootIDs() as well.
    static QStringList ChildForms(TKVMain& m, int32_t baseID)
    {
        QStringList forms;
        if (TKVSubData* n = m.SubDataById(baseID))
            for (int32_t i = 0; i < n->SubData().Count(); ++i) forms << n->SubData().Items(i).FormClassName;
        return forms;
    }
};

}  // namespace

// ---- form/data register ------------------------------------------------------------------

TEST_F(Alternatives, RegisterLookupsAnswerTheFirstMatchAndNothingForUnknowns)
{
    // The register was emptied in SetUp, so positions and first matches depend on the program's
    // own entries being registered before the two added here.
    TFormDataRegister& r = FormDataRegister();
    RegisterProgramDataForms(r);
    r.RegisterDataForm(QString(), "TLateForm", "TKVBaseData", "Late duplicate", 600, kdNone);
    r.RegisterDataForm("TFuelBase", "TFuelForm", "TFuel", QString(), -1, kdFuel);

    EXPECT_EQ(r.GetRootNodeTextByBaseID(600), "Energy conversion units");  // the first registered
    EXPECT_EQ(r.GetRootNodeTextByBaseID(12345), "");
    EXPECT_EQ(r.GetRootNodeTextByFormClassName("TFuelForm"), "");           // only with id -1
    EXPECT_EQ(r.GetRootNodeTextByFormClassName("TNoSuchForm"), "");
    EXPECT_EQ(r.GetBaseIDByDataType(kdNone), 110);                          // first kdNone entry
    // The entry is found; -1 is the id it was registered with. The next line finds the same entry
    // by its kind and gets its form.
    EXPECT_EQ(r.GetBaseIDByDataType(kdFuel), -1);
    EXPECT_EQ(r.GetFormClassNameByDataType(kdFuel), "TFuelForm");
    EXPECT_EQ(r.GetDataClassNameByDataType(kdHeatDemand), "");
    EXPECT_EQ(r.NdxFromClassName("TExternalC"), 2);
    EXPECT_EQ(r.NdxFromClassName("texternalc"), -1);  // class names compare exactly
    EXPECT_EQ(r.Entry(0).OverviewFormClassName, DefaultOverviewFormClassName);

    // The list of root ids holds neither the child entry 110 nor the -1 of the fuel entry
    // registered above, so a caller can treat each id in it as a category of the tree.
    QList<int32_t> roots;
    r.FormGetRootIDList(roots);
    EXPECT_FALSE(roots.contains(110));  // a child entry
    EXPECT_FALSE(roots.contains(-1));
    EXPECT_TRUE(roots.contains(800));
    QStringList lines;
    r.FormIdNametoStrings(lines);
    // One line of text per entry, with labels and values joined by semicolons: the data name, then
    // the base id 100, then the node text.
    EXPECT_EQ(lines.first(), "InputData ;BaseID: ;100;NodeText: ;Project identification");
}

TEST_F(Alternatives, CategoriesFollowTheSelectedModuleAndOptions)
{
    RegisterProgramDataForms(FormDataRegister());
    struct Case {
        int32_t module;
        bool network;
        bool market;
        std::vector<int32_t> roots;
        QStringList economyChildren;
    };
    const std::vector<int32_t> base{100, 200, 375, 400, 500, 600, 650, 690, 700, 720, 750, 800};
    // Takes the list by value, so base stays unchanged for the other cases. The sort is needed
    // because the tree is ordered by base id: adding 350 has to put it between 200 and 375, not at
    // the end.
    auto with = [](std::vector<int32_t> v, std::initializer_list<int32_t> more) {
        v.insert(v.end(), more);
        std::sort(v.begin(), v.end());
        return v;
    };
    const QStringList always{"TEcoRevenuesBaseForm", "TEcoOperExpBaseForm"};
    const std::vector<Case> cases{
        {kModuleDesign, false, false, base, always},
        {kModuleOperation, true, false, with(base, {350}), always},
        {kModuleFinance, false, false, base, always + QStringList{"TEcoInvestBaseForm", "TEcoFinanceBaseForm"}},
        {kModuleAccounts, false, true, with(base, {695}),
         always + QStringList{"TEcoInvestBaseForm", "TEcoFinanceBaseForm", "TecoTaxationBaseForm"}},
        {-1, false, false, {100}, {}},  // no module: only the categories of every module
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        // Each case starts with an empty list and a new alternative, so no category of the case
        // before can hide a missing one.
        KVMainList().Clear();
        TKVMain& m = AddAlternative("Reference");
        // Module and options are set before the tree is built, because InitializeDataTree() learns
        // of them through the hooks during the call.
        module = c.module;
        subModules = c.network ? TByteSet{kSubModuleNetwork} : TByteSet{};
        market = c.market;
        m.InitializeDataTree(false);
        EXPECT_EQ(RootIDs(m), c.roots);
        // With no module selected, category 800 is not in the tree at all, and the expected empty
        // list comes from the failed lookup in ChildForms().
        EXPECT_EQ(ChildForms(m, 800), c.economyChildren);
        // The node's name is marked as not to be saved, yet GetName() still answers with the text
        // registered for id 100.
        if (TKVSubData* p = m.SubDataById(100)) {
            EXPECT_FALSE(p->SaveName);
            EXPECT_EQ(p->GetName(), "Project identification");
        }
    }
}

TEST_F(Alternatives, CheckingTheCategoriesAddsWhatIsMissingAndRemovesWhatNoLongerApplies)
{
    RegisterProgramDataForms(FormDataRegister());
    TKVMain& m = AddAlternative("Reference");
    // The argument false builds the tree from nothing; true, as used in the rest of this test,
    // checks a tree that already exists and adjusts it to the current module and options.
    m.InitializeDataTree(false);
    const std::vector<int32_t> design = RootIDs(m);
    m.InitializeDataTree(true);
    EXPECT_EQ(RootIDs(m), design);  // nothing added twice
    EXPECT_EQ(ChildForms(m, 200).size(), 4);

    market = true;
    m.InitializeDataTree(true);
    std::vector<int32_t> ids = RootIDs(m);
    // Category 695 is added to a finished tree and still has to land between 690 and 700, which is
    // why the order is tested and not merely its presence.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));  // at its base id's place
    EXPECT_NE(std::find(ids.begin(), ids.end(), 695), ids.end());
    market = false;
    m.InitializeDataTree(true);
    // Compares the whole list, so removing 695 must neither take a neighbour with it nor change
    // the order.
    EXPECT_EQ(RootIDs(m), design);

    module = kModuleAccounts;
    m.InitializeDataTree(true);
    // Two fixed children, investment, finance and taxation make five. Switching to the finance
    // module below removes the taxation form alone and leaves the other four in their order.
    EXPECT_EQ(ChildForms(m, 800).size(), 5);
    module = kModuleFinance;
    m.InitializeDataTree(true);
    EXPECT_EQ(ChildForms(m, 800),
              (QStringList{"TEcoRevenuesBaseForm", "TEcoOperExpBaseForm", "TEcoInvestBaseForm", "TEcoFinanceBaseForm"}));
}

TEST_F(Alternatives, CategoryItemsCarryTheCategoryNameAlsoWhenReadWithoutIt)
{
    RegisterProgramDataForms(FormDataRegister());
    TKVMain& m = AddAlternative("Reference");
    m.InitializeDataTree(false);
    TKVSubData* units = m.SubDataById(600);
    // Stops the test here if either pointer is null, since the lines below dereference both.
    ASSERT_TRUE(units && units->BaseData());
    EXPECT_EQ(units->BaseData()->GetDataName(), "Energy conversion units");
    for (int32_t i = 0; i < m.Root().Count(); ++i) {
        // A category may have no item of its own; such nodes are passed over, and those that have
        // one must carry a name.
        if (const TKVBaseData* item = m.Root().Items(i).BaseData()) {
            EXPECT_FALSE(item->GetDataName().isEmpty()) << m.Root().Items(i).BaseID();
        }
    }
    // A file of an older version kept no name for the item (nor for the node).
    units->BaseData()->SetDataName(QString());
    // The node exists already, so this shows that the checking pass also fills in an empty name on
    // nodes it keeps, not just on nodes it adds.
    m.InitializeDataTree(true);
    EXPECT_EQ(units->BaseData()->GetDataName(), "Energy conversion units");
}

// ---- report tree ---------------------------------------------------------------------------

TEST_F(Alternatives, ReportTreeGetsYearWindowsForMultiYearPeriods)
{
    TRepFormDataRegister& r = RepFormDataRegister();
    // The order of registration matters below: the first report has index 0 and "Main" has index
    // 7, and the Data of a tree node refers to these indexes.
    r.RegisterReportForm("TMonthReport", "Energy conversion, monthly", 300, etDepending);
    r.RegisterReportForm("TSankeyForm", "Sankey diagram", 500, etNone);
    r.RegisterReportForm("TBalance", "Balance Sheet", 10100, etNone, {}, {}, "Opening Balance");
    r.RegisterReportForm("TCombinedReportForm", "Project reports", 20095, etGetList,
                         {}, [](QStringList& l) { l << "Sankey diagram" << "Other"; });
    r.RegisterReportForm("TCompare", "Compare key financial figures", 22200, etCompList,
                         {}, [](QStringList& l) { l << "Sankey diagram" << "Unknown"; });
    r.RegisterReportForm("THidden", "Hidden", 30000, etNone, [] { return false; });
    r.RegisterReportForm("TIRR", "IRR, graphic", kHiddenReportBaseID, etNone);
    r.RegisterReportForm("TFirst", "Main", 200, etDepending);
    r.RegisterReportForm("TSecond", "Main again", 200, etDepending);  // same id: the first only
    TKVMain& m = AddAlternative("Reference");
    m.InitializeReportTree();
    // Nine reports are registered and the second one with id 200 is dropped, which leaves eight.
    // Being hidden does not keep a report out of this list, only out of the tree.
    ASSERT_EQ(m.Report().size(), 8u);
    EXPECT_EQ(m.Report()[0].FName, "Main");
    // The list is sorted by base id, so the report with id 200 comes first although it was the
    // eighth registered. FBaseReportNdx leads back to its place in the register.
    EXPECT_EQ(m.Report()[0].FBaseReportNdx, 7);
    EXPECT_EQ(m.GetReportNdxById(kHiddenReportBaseID), 6);  // can be opened, never shown

    int updates = 0;
    m.onReportsUpdated = [&] { ++updates; };
    m.UpdateReportTree(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));  // exactly 12 months
    const auto& nodes = m.ReportTV().Nodes;
    // Two of the eight reports get no node: the one whose condition answers false and the one with
    // the hidden base id.
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_TRUE(nodes[0].Children.empty());
    // Without year windows the node itself opens the report, so it carries the register index.
    EXPECT_EQ(nodes[0].Data, 7);
    // Pre-period text with etNone: a group node, the extra child and the year child.
    EXPECT_EQ(nodes[3].Data, -1);
    ASSERT_EQ(nodes[3].Children.size(), 2u);
    EXPECT_EQ(nodes[3].Children[0].Text, "Opening Balance");
    EXPECT_EQ(nodes[3].Children[1].Text, "2024");
    // Child reports: of the same report, or of the report of that name.
    EXPECT_EQ(nodes[4].Children[1].Data, 3);
    // A child text is looked up among the report names: "Sankey diagram" finds index 1, while
    // "Unknown" matches no report and gets -1.
    EXPECT_EQ(nodes[5].Children[0].Data, 1);
    EXPECT_EQ(nodes[5].Children[1].Data, -1);
    EXPECT_EQ(updates, 1);

    // One day more than twelve months is enough for a second window. "Main" turns into a group
    // node with Data -1, and its children "2024" and "2025" carry the index 7 instead.
    m.UpdateReportTree(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 2));  // 12 months and a day
    ASSERT_EQ(m.ReportTV().Nodes[0].Children.size(), 2u);
    EXPECT_EQ(m.ReportTV().Nodes[0].Data, -1);
    EXPECT_EQ(m.ReportTV().Nodes[0].Children[1].Text, "2025");
    EXPECT_EQ(m.ReportTV().Nodes[0].Children[1].Data, 7);
    EXPECT_TRUE(m.ReportTV().Nodes[2].Children.empty());  // etNone without pre-period text

    // Thirty-six months from July make three windows. Each runs across a new year, so its label
    // names both years, as in "2024/2025".
    m.UpdateReportTree(EncodeDate(2024, 7, 1), EncodeDate(2027, 7, 1));
    // This reference points into the tree and is used only until the next UpdateReportTree(); the
    // check after that call fetches the nodes again.
    const auto& years = m.ReportTV().Nodes[0].Children;
    ASSERT_EQ(years.size(), 3u);
    EXPECT_EQ(years[0].Text, "2024/2025");
    EXPECT_EQ(years[2].Text, "2026/2027");

    // A Tag of 1 blocks the update. The period passed next would leave "Main" without children, so
    // the three that remain prove that the tree was not rebuilt.
    m.ReportTV().Tag = 1;
    m.UpdateReportTree(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    EXPECT_EQ(m.ReportTV().Nodes[0].Children.size(), 3u);  // left alone
    EXPECT_EQ(r.GetRootNodeIDByFormClassName("TNotThere"), -1);
}

// ---- change flags ------------------------------------------------------------------------------

TEST_F(Alternatives, AddedAlternativeCountsAsChangeUntilSaved)
{
    TKVMain& ref = AddAlternative("Reference");
    Units(ref, {"Boiler"});
    TKVMain& alt = AddAlternative("Alt 1");
    Units(alt, {"Boiler"});
    EXPECT_TRUE(ref.IsReference());
    EXPECT_FALSE(alt.IsReference());
    EXPECT_FALSE(KVMainList().DataChanged());
    // Units() left all other flags clear, so this one alone makes the list report a change.
    // Resetting the list's flags has to clear it too, or the project would still count as unsaved
    // after saving.
    alt.NewAlternativeAdded = true;
    EXPECT_TRUE(KVMainList().DataChanged());
    KVMainList().ResetDataChanged();
    EXPECT_FALSE(KVMainList().DataChanged());
}

TEST_F(Alternatives, IsReferenceOnAnEmptyListRaises)
{
    // This alternative was never added to the list, and the list is empty after SetUp. The
    // question has no answer then and raises an EListError instead of returning false, so callers
    // need at least one alternative in the list.
    TKVMain loose;
    EXPECT_THROW(loose.IsReference(), EListError);
}

TEST_F(Alternatives, EditsBeforeACalculationStayUnsavedAfterIt)
{
    TKVMain& m = AddAlternative("Reference");
    TKVSubData& units = Units(m, {"Boiler", "Engine"});
    // The run itself touches an item: that alone never makes the project unsaved.
    Script().Touch = Item(units, 1);
    EXPECT_TRUE(m.Calculate());
    EXPECT_FALSE(KVMainList().DataChanged());

    // Both outcomes are covered: neither a successful nor a failed run may swallow an edit that
    // was made before it.
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        // The text differs between the passes, so the second assignment is a real change after the
        // reset at the end of the first pass.
        Item(units, 0)->SetDescription(ok ? "edited" : "edited again");
        Script().Ok = ok;
        EXPECT_EQ(m.Calculate(), ok);
        EXPECT_TRUE(KVMainList().DataChanged());  // the close question still asks
        // The first run has already set aside and restored the edit's flag. A second one must
        // carry it along again and not mistake it for something the run produced.
        EXPECT_TRUE(m.Calculate() == ok);
        EXPECT_TRUE(KVMainList().DataChanged());  // also after a second calculation
        KVMainList().ResetDataChanged();          // saved
        EXPECT_FALSE(KVMainList().DataChanged());
    }

    // A diagram edit is kept the same way.
    Script().Ok = true;
    // Diagram changes have a flag of their own, asked for by GraphicalChanged(), but the same
    // ResetDataChanged() clears it on saving.
    Item(units, 0)->SetGraphicalChanged(true);
    EXPECT_TRUE(m.Calculate());
    EXPECT_TRUE(KVMainList().GraphicalChanged());
    KVMainList().ResetDataChanged();
    EXPECT_FALSE(KVMainList().GraphicalChanged());
}

TEST_F(Alternatives, CalculateSetsTheCalculatedStateByItsOutcome)
{
    TKVMain& m = AddAlternative("Reference");
    TKVSubData& units = Units(m, {"Boiler"});
    // Gives the failed run a flag it could wrongly clear; only the successful run further down may
    // do so.
    Item(units, 0)->SetCalcChanged(true);
    m.ForceCalulation = true;
    Script().Ok = false;
    EXPECT_FALSE(m.Calculate());
    EXPECT_TRUE(versionDiffers);
    EXPECT_FALSE(calcDone[&m]);
    EXPECT_TRUE(m.CalcDataChanged());
    EXPECT_TRUE(Item(units, 0)->GetCalcChanged());  // a failed run leaves the flags
    // The forced backup is written before the run and the unforced one after it, even if the run
    // fails. The raising run below shows the order: there the first one exists and the second does
    // not.
    EXPECT_EQ(backups, (QStringList{"forced", "unforced"}));

    Script().Ok = true;
    EXPECT_TRUE(m.Calculate());
    // Success undoes what the failed run recorded: the version difference is gone, the calculated
    // state is set, and CalcDataChanged() answers false again.
    EXPECT_FALSE(versionDiffers);
    EXPECT_TRUE(calcDone[&m]);
    EXPECT_FALSE(m.ForceCalulation);
    EXPECT_FALSE(m.CalcDataChanged());
    EXPECT_FALSE(m.FTempStopGetStatus);

    // A raising run: the outcome is recorded, the error passes, no backup follows.
    backups.clear();
    Script().Throw = true;
    autoCalc = false;
    EXPECT_THROW(m.Calculate(), Exception);
    EXPECT_FALSE(calcDone[&m]);
    EXPECT_FALSE(m.FUpdateAutomatic);
    EXPECT_EQ(backups, QStringList{"forced"});

    // Without a calculation class nothing happens; with the market module no forced
    // backup is written.
    backups.clear();
    // A null factory makes Calculate() return false before the forced backup, so the list stays
    // empty.
    m.FCalculationClass = nullptr;
    EXPECT_FALSE(m.Calculate());
    EXPECT_TRUE(backups.isEmpty());
    // Set on this alternative, it takes the place of the scripted default, so Script().Throw,
    // which is still on, has no effect on the next run.
    m.FCalculationClass = [] { return std::make_unique<TNullCalculation>(); };
    market = true;
    EXPECT_TRUE(m.Calculate());  // a run that does nothing succeeds
    EXPECT_EQ(backups, QStringList{"unforced"});
}

// While a run holds its alternative, what a person does in the events the run lets
// through switches the windows' current alternative, never the run's: the run's code and
// its threads keep theirs, no second run starts from such an act, and the run's end ends
// the hold.
TEST_F(Alternatives, ARunKeepsItsAlternativeWhileThePersonSwitchesTheWindows)
{
    TKVMain& ref = AddAlternative("Reference");
    TKVMain& alt = AddAlternative("Alternative - 1");
    SetCurrentKVMain(&alt);
    // Holds the current alternative for the run; the second argument is the one the windows show.
    // Only one hold can exist, so the second attempt on the next line is refused.
    ASSERT_TRUE(HoldCurrentKVMainForRun(true, &alt));
    EXPECT_FALSE(HoldCurrentKVMainForRun(true));
    // Filled inside the callbacks and checked after the run, when the hold is over. secondRun
    // starts as true, so a later false can only come from the refused Calculate().
    TKVMain *windows = nullptr, *thread = nullptr, *run = nullptr, *runAfter = nullptr;
    bool beside = false, secondRun = true;
    Script().During = [&] {
        // A click on the reference's tab and on "Calculate", handled while the run waits.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                SetCurrentKVMain(&ref);
                windows = CurrentKVMain();
                beside = ActingBesideCalculation();
                secondRun = ref.Calculate();
            },
            Qt::QueuedConnection);
        // Qt::QueuedConnection puts the click in the event queue instead of calling it at once. It
        // is handled inside this call, which is the situation under test: a person's act in the
        // middle of a run.
        ProcessEventsWhileWaiting();
        // This plain thread binds no alternative, so it has to get the run's one and not the
        // reference the person has just chosen.
        std::thread pool([&] { thread = CurrentKVMain(); });
        pool.join();
        run = CurrentKVMain();
        // The run's own switch (an operation over all alternatives) is its own.
        {
            // Without the guard the run would go on in the reference after this block, and
            // runAfter would show it.
            TCurrentKVMainGuard keep;
            SetCurrentKVMain(&ref);
        }
        runAfter = CurrentKVMain();
    };
    EXPECT_TRUE(alt.Calculate());
    EXPECT_EQ(windows, &ref);
    EXPECT_TRUE(beside);
    EXPECT_FALSE(secondRun);
    EXPECT_EQ(Script().Runs, 1);
    EXPECT_EQ(thread, &alt);
    EXPECT_EQ(run, &alt);
    EXPECT_EQ(runAfter, &alt);
    // The test took the hold, but the end of Calculate() released it, so no call of its own to end
    // it is needed here.
    EXPECT_EQ(RunningKVMain(), nullptr);
    // The person's switch to the reference applied to the windows while the hold lasted; it does
    // not become the current alternative when the run ends.
    EXPECT_EQ(CurrentKVMain(), &alt);
    EXPECT_FALSE(ActingBesideCalculation());
}

// A calculation's phase binds its alternative to its thread: the code beneath reads it
// from there (the model build asks per payment evaluation), a switch there moves the
// binding only, and a person's act handled while the phase waits on the main thread
// still sees the windows' alternative.
TEST_F(Alternatives, APhaseBindsItsAlternativeToItsThreadOnly)
{
    TKVMain& ref = AddAlternative("Reference");
    TKVMain& alt = AddAlternative("Alternative - 1");
    SetCurrentKVMain(&ref);
    TKVMain *bound = nullptr, *moved = nullptr, *after = nullptr;
    std::thread pool([&] {
        {
            // The binding lasts until the end of this block, so after, which is read outside it,
            // shows what an unbound thread gets.
            const TThreadKVMainBinding binding(&alt);
            bound = CurrentKVMain();
            // Run on a bound thread, this changes the binding and not the alternative the main
            // thread works in.
            SetCurrentKVMain(&ref);
            moved = CurrentKVMain();
        }
        after = CurrentKVMain();
    });
    pool.join();
    EXPECT_EQ(bound, &alt);
    EXPECT_EQ(moved, &ref);
    // The thread reads the global alternative again. It is the reference because the test set it
    // at the start, not because of the switch inside the binding.
    EXPECT_EQ(after, &ref);
    EXPECT_EQ(CurrentKVMain(), &ref);  // the global current alternative never moved

    // A run of the alternative on the main thread, the windows on the reference.
    SetCurrentKVMain(&alt);
    // The run holds alt, which is current, while the windows are told to show ref. The queued act
    // below has to see ref although the main thread is bound to alt.
    ASSERT_TRUE(HoldCurrentKVMainForRun(true, &ref));
    TKVMain *own = nullptr, *windows = nullptr;
    {
        const TThreadKVMainBinding binding(&alt);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { windows = CurrentKVMain(); }, Qt::QueuedConnection);
        ProcessEventsWhileWaiting();
        own = CurrentKVMain();
    }
    // No Calculate() takes place here that would end the hold, so the test has to release it; it
    // would otherwise block the runs of later tests.
    HoldCurrentKVMainForRun(false);
    EXPECT_EQ(own, &alt);
    EXPECT_EQ(windows, &ref);
    EXPECT_EQ(CurrentKVMain(), &alt);
    // No alternative binds nothing.
    const TThreadKVMainBinding none(nullptr);
    EXPECT_EQ(CurrentKVMain(), &alt);
}

TEST_F(Alternatives, CalculationNeededAfterALoadByAnotherVersion)
{
    TKVMain& m = AddAlternative("Reference");
    Units(m, {"Boiler"});
    EXPECT_FALSE(m.CalcDataChanged());
    versionDiffers = true;
    EXPECT_TRUE(m.CalcDataChanged());
    versionDiffers = false;
    // When the project calculates one year and that year is done, the missing calculated state of
    // the alternative does not ask for a new run.
    KVMainHooks().DoCalcOneYear = [] { return true; };
    KVMainHooks().CalcDoneOneYear = [] { return true; };
    calcDone[&m] = false;
    EXPECT_FALSE(m.CalcDataChanged());
}

TEST_F(Alternatives, BackupAndRestoreReportTheItemsChangedInBetween)
{
    TKVMain& m = AddAlternative("Reference");
    TKVSubData& units = Units(m, {"Boiler", "Engine"});
    // Changed before the backup, so it must not be reported as changed in between, yet it must
    // have its flag again after the restore.
    Item(units, 0)->SetChanged(true);
    m.BackupDataChanged();
    EXPECT_FALSE(m.DataChanged());
    Item(units, 1)->SetDescription("edit");
    QList<TKVBaseData*> seen;
    // The callback receives the items whose flag was set since the backup, here just "Engine". The
    // flags saved by the backup are then in force again.
    m.RestoreDataChanged([&](TKVBaseData* bd) { seen << bd; });
    EXPECT_EQ(seen, QList<TKVBaseData*>{Item(units, 1)});
    EXPECT_TRUE(Item(units, 0)->GetChanged());
}

// ---- status ------------------------------------------------------------------------------------

TEST_F(Alternatives, StatusOfAGroupWithOneFaultyChild)
{
    TKVMain& m = AddAlternative("Reference");
    TKVSubData& units = Units(m, {"Good", "Bad"});
    Item(units, 1)->Bad = true;
    m.CalcGetStatus();
    // A value of 3 marks a fault and 2 a valid node. The group takes the fault of its child, while
    // its own item stays without an error entry, so the error is listed once and not twice.
    EXPECT_EQ(units.StatusVal, 3);
    EXPECT_EQ(units.SubData().Items(0).StatusVal, 2);
    EXPECT_EQ(units.SubData().Items(1).StatusVal, 3);
    EXPECT_TRUE(units.BaseData()->ErrorList().isEmpty());
    EXPECT_TRUE(m.PopulateErrorlist());
    EXPECT_EQ(m.ErrorList().size(), 1);
    EXPECT_TRUE(autoCalc);  // restored
}

TEST_F(Alternatives, StatusProgressStaysInItsAlternativesShareAndCopesWithManyAlternatives)
{
    // Three alternatives, the second current: from 40, below 70.
    for (int32_t i = 0; i < 7; ++i) {
        // Progress runs from 10 to 100, and the 90 steps between are divided among the
        // alternatives. Three of them get 30 each, so the one with index 1 starts at 10 + 1 * 30 =
        // 40 and must stay below 70.
        const int32_t v = CalcGetStatusProgress(1, 3, i, 7, sqAll);
        EXPECT_GE(v, 40);
        EXPECT_LT(v, 70);
    }
    EXPECT_EQ(CalcGetStatusProgress(1, 3, 0, 7, sqAll), 40);
    // The result -1 means that this root shows no progress.
    EXPECT_EQ(CalcGetStatusProgress(1, 3, 1, 7, sqMinimal), -1);
    // Reduced: every (roots div step)-th root.
    EXPECT_EQ(CalcGetStatusProgress(0, 1, 0, 180, sqReduced), 10);
    // A single alternative has all 90 steps, and 180 div 90 = 2, so every second root reports:
    // root 0 gives 10, root 1 nothing and root 2 gives 11.
    EXPECT_EQ(CalcGetStatusProgress(0, 1, 1, 180, sqReduced), -1);
    EXPECT_EQ(CalcGetStatusProgress(0, 1, 2, 180, sqReduced), 11);
    // More than 90 alternatives: no step per alternative, no division by it.
    for (int32_t i : {0, 1, 5})
        for (int32_t q : {int32_t(sqAll), int32_t(sqReduced)}) {
            // With 120 alternatives, 90 div 120 is 0 steps each. The result may be "no progress"
            // or a value within the range, but the division by the step must not take place.
            const int32_t v = CalcGetStatusProgress(119, 120, i, 6, q);
            EXPECT_TRUE(v == -1 || (v >= 10 && v <= 100)) << v;
        }

    KXAppContext().SetStatusQuantity(sqReduced);
    // Ninety-five alternatives exceed the 90 steps, so the real walk below meets the zero step as
    // well. The fault in the last one shows that the walk still does its work.
    for (int32_t i = 0; i < 95; ++i) Units(AddAlternative(i == 0 ? "Reference" : "Alt"), {"Bad"});
    TKVMain& last = *KVMainList().Items(94);
    Item(last.Root().Items(0), 0)->Bad = true;
    SetCurrentKVMain(&last);
    last.CalcGetStatus();
    EXPECT_EQ(last.Root().Items(0).StatusVal, 3);
}

TEST_F(Alternatives, CheckingErrorsVisitsAllAlternativesOnlyFromTheReferenceAndRestoresTheCurrent)
{
    TKVMain& ref = AddAlternative("Reference");
    Units(ref, {"A"});
    TKVMain& alt = AddAlternative("Alt 1");
    Item(Units(alt, {"A"}), 0)->Bad = true;
    QList<TKVMain*> checked;
    // The hook is called while the checked alternative is current, so noting CurrentKVMain()
    // records which ones were visited and in what order.
    KVMainHooks().UpdatePowercurves = [&] { checked << CurrentKVMain(); };
    ref.UpdateErrorInAlternatives();
    EXPECT_EQ(checked, (QList<TKVMain*>{&ref, &alt}));
    EXPECT_EQ(CurrentKVMain(), &ref);
    EXPECT_TRUE(alt.ErrorList().size() == 1);
    EXPECT_TRUE(GetStatusMsg()->Caption().isEmpty());
    EXPECT_FALSE(GetStatusMsg()->Items().contains("UpdateErrAlt"));

    // A failure in the second alternative: the reference is current again.
    KVMainHooks().UpdatePowercurves = [&] {
        if (CurrentKVMain() == &alt) throw Exception("broken");
    };
    // The error reaches the caller, but the current alternative and the entry in the status window
    // are put back first.
    EXPECT_THROW(ref.UpdateErrorInAlternatives(), Exception);
    EXPECT_EQ(CurrentKVMain(), &ref);
    EXPECT_FALSE(GetStatusMsg()->Items().contains("UpdateErrAlt"));

    // A renamed reference: only the current alternative is checked.
    checked.clear();
    KVMainHooks().UpdatePowercurves = [&] { checked << CurrentKVMain(); };
    ref.SetAltName("Base case");
    ref.UpdateErrorInAlternatives();
    EXPECT_EQ(checked, QList<TKVMain*>{&ref});
}

TEST_F(Alternatives, ErrorButtonStaysHiddenWithoutAutomaticCalculation)
{
    TKVMain& m = AddAlternative("Reference");
    Item(Units(m, {"Bad"}), 0)->Bad = true;
    m.CalcGetStatus();
    // Starts at -1 to tell "hook not called" apart from hidden (0) and visible (1).
    int visible = -1;
    KVMainHooks().SetErrButtonVisible = [&](bool v) { visible = v; };
    autoCalc = false;
    m.UpdateErrorListVisibility();
    EXPECT_EQ(visible, 0);
    autoCalc = true;
    m.UpdateErrorListVisibility();
    EXPECT_EQ(visible, 1);
}

TEST_F(Alternatives, DuplicateUniqueIdsAreWarnedOncePerItemAndIdZeroNever)
{
    TKVMain& m = AddAlternative("Reference");
    TKVSubData& units = Units(m, {"Boiler", "Engine", "Pump"});
    // Gives "Engine" the id of "Boiler". The warning goes to the later of the two items and names
    // both; the earlier one stays without an entry.
    Item(units, 1)->SetUniqueID(Item(units, 0)->UniqueID());
    EXPECT_TRUE(m.PopulateWarningList());
    // The second pass must not add the same warning again, which the size of 1 below confirms.
    EXPECT_TRUE(m.PopulateWarningList());
    ASSERT_EQ(Item(units, 1)->WarningList().size(), 1);
    EXPECT_TRUE(Item(units, 0)->WarningList().isEmpty());
    const QString line = Item(units, 1)->WarningList().first();
    EXPECT_TRUE(line.contains(QStringLiteral("Duplicated UniqueID: (%1) found in \"Boiler\" (TCheckedItem) and "
                                             "\"Engine\" (TCheckedItem) ")
                                  .arg(Item(units, 0)->UniqueID())))
        << line.toStdString();
    EXPECT_EQ(m.WarningList().size(), 1);

    // While the project is closing, the search reports no warnings, although the duplicate is
    // still there.
    KVMainHooks().ProjectClosing = [] { return true; };
    EXPECT_FALSE(m.PopulateWarningList());
}

// ---- calculating across alternatives --------------------------------------------------------------

TEST_F(Alternatives, CalculatingAllAlternativesCalculatesTheChangedOnesAndRestoresTheCurrent)
{
    TKVMain& ref = AddAlternative("Reference");
    Units(ref, {"A"});
    TKVMain& alt = AddAlternative("Alt 1");
    TKVSubData& altUnits = Units(alt, {"A"});
    TKVMain& alt2 = AddAlternative("Alt 2");
    Units(alt2, {"A"});
    SetCurrentKVMain(&alt2);
    int32_t period = 4;
    KVMainHooks().GetOptimizationPeriodLength = [&] { return period; };
    KVMainHooks().SetOptimizationPeriodLength = [&](int32_t v) { period = v; };
    Item(altUnits, 0)->SetCalcChanged(true);
    // All three alternatives are visited, but only "Alt 1" has a calculation change, hence one
    // run. The call is made on the reference while "Alt 2" is current, and "Alt 2" has to be
    // current afterwards.
    EXPECT_TRUE(ref.CalculateQorn());
    EXPECT_EQ(Script().Runs, 1);
    EXPECT_EQ(CurrentKVMain(), &alt2);
    EXPECT_EQ(period, 4);

    // A raising run in the second alternative: the current one is restored.
    Item(altUnits, 0)->SetCalcChanged(true);
    Script().Throw = true;
    EXPECT_THROW(ref.CalculateQorn(), Exception);
    EXPECT_EQ(CurrentKVMain(), &alt2);

    // With the market module both entry points refuse and show the same message, so it is counted
    // twice. The trailing blank belongs to the text.
    market = true;
    EXPECT_FALSE(ref.CalculateQorn());
    EXPECT_FALSE(ref.CalculateQornNew());
    EXPECT_EQ(messages.count("Marketssimulation calculation is not implemented "), 2);
}

TEST_F(Alternatives, CalculatingTheCurrentAlternativeOnlyWhenNeeded)
{
    TKVMain& m = AddAlternative("Reference");
    TKVSubData& units = Units(m, {"A"});
    // Nothing has changed, so the results still hold: the answer is true without a run.
    EXPECT_TRUE(m.CalculateQornNew());
    EXPECT_EQ(Script().Runs, 0);
    Item(units, 0)->SetCalcChanged(true);
    EXPECT_TRUE(m.CalculateQornNew());
    EXPECT_EQ(Script().Runs, 1);
    // Bad is a plain member and marks nothing as changed. The refusal below therefore shows that
    // faults are looked for even when the last run's results are still up to date.
    Item(units, 0)->Bad = true;
    KXAppContext().SetCurrentFile("/p/plant.kxpx");
    EXPECT_FALSE(m.CalculateQornNew());
    EXPECT_EQ(messages.last(),
              "Missing data for calculation.\nThe list of errors (\"Errors\" at the bottom right) names the items to "
              "complete.\n/p/plant.kxpx");
}

TEST_F(Alternatives, ReadinessFailsWhenTheCheckCannotBeSetUp)
{
    TKVMain& m = AddAlternative("Reference");
    Units(m, {"A"});
    int freed = 0;
    KVMainHooks().SetupCheckEvaluators = [] { throw Exception("no variables"); };
    KVMainHooks().FreeCheckEvaluators = [&] { ++freed; };
    // The error from the setup hook does not reach the caller: its text is shown as a message and
    // the answer is false. The evaluators are freed all the same, exactly once.
    EXPECT_FALSE(m.ReadyForCalculation(false));
    EXPECT_EQ(messages, QStringList{"no variables"});
    EXPECT_EQ(freed, 1);
}

TEST_F(Alternatives, ReadinessChecksEveryRootItemAndStopsBelowTheFirstFault)
{
    TKVMain& m = AddAlternative("Reference");
    TKVSubData& units = Units(m, {"A", "B", "C"});
    Item(units, 1)->Bad = true;
    // A second category beside the first, placed after the faulty item. It shows how far the check
    // still goes once a fault is known: to the category's own item, but not to the item "D" below
    // it.
    TKVSubData& more = Units(m, {"D"});
    EXPECT_FALSE(m.ReadyForCalculation(true));
    EXPECT_EQ(Item(units, 2)->Checks, 0);                              // not walked after the fault
    EXPECT_EQ(static_cast<TCheckedItem*>(more.BaseData())->Checks, 1);  // root items always
    EXPECT_EQ(Item(more, 0)->Checks, 0);
}

TEST_F(Alternatives, ShowingAReportCalculatesOnlyWhatItNeeds)
{
    TKVMain& m = AddAlternative("Reference");
    TKVSubData& units = Units(m, {"A"});
    // A default object describes an ordinary report, which is calculated when the data ask for it.
    // The two fields changed below switch that off or demand a run in any case.
    TReportCalcNeeds report;
    EXPECT_EQ(m.ShowReport(nullptr), TShowReportOutcome::NoReport);
    EXPECT_EQ(m.ShowReport(&report), TShowReportOutcome::ShowReport);
    EXPECT_EQ(Script().Runs, 0);
    EXPECT_TRUE(m.fCurrentlyShowingReport);
    bool force = true;
    KVMainHooks().ForceCalculation = [&] { return force; };
    EXPECT_EQ(m.ShowReport(&report), TShowReportOutcome::Calculated);
    EXPECT_EQ(Script().Runs, 1);
    force = false;
    Item(units, 0)->SetCalcChanged(true);
    // The data have changed, but a report that does not need results is shown as it is, without a
    // run.
    report.NeedCalculation = false;
    EXPECT_EQ(m.ShowReport(&report), TShowReportOutcome::ShowReport);
    // Demands a run although NeedCalculation is still false. As the script now fails, the outcome
    // is CalcFailed and not a report with old results.
    report.NeedCalculationUncond = true;
    Script().Ok = false;
    EXPECT_EQ(m.ShowReport(&report), TShowReportOutcome::CalcFailed);
}

TEST_F(Alternatives, ComparisonReportStopsAtTheFirstFaultyAlternativeWithTheCurrentRestored)
{
    TKVMain& ref = AddAlternative("Reference");
    Item(Units(ref, {"A"}), 0)->SetCalcChanged(true);
    TKVMain& alt = AddAlternative("Alt 1");
    Item(Units(alt, {"A"}), 0)->Bad = true;
    TKVMain& alt2 = AddAlternative("Alt 2");
    Item(Units(alt2, {"A"}), 0)->SetCalcChanged(true);
    SetCurrentKVMain(&alt2);
    int errorListShown = 0;
    KVMainHooks().ShowErrorList = [&](bool) { ++errorListShown; };
    TReportCalcNeeds compare;
    compare.IsCompareReport = true;
    // The alternatives are taken in list order: the reference is calculated, "Alt 1" is found
    // faulty, and "Alt 2" is not reached, so its change flag stays set.
    EXPECT_EQ(alt2.ShowReport(&compare), TShowReportOutcome::NotReady);
    EXPECT_EQ(Script().Runs, 1);  // the reference was calculated and stays so
    EXPECT_FALSE(ref.CalcDataChanged());
    EXPECT_TRUE(alt2.CalcDataChanged());
    EXPECT_EQ(errorListShown, 1);
    EXPECT_EQ(CurrentKVMain(), &alt2);

    Item(alt.Root().Items(0), 0)->Bad = false;
    // With the fault gone, the same call gets through all three and also calculates "Alt 2", which
    // was left over from the first attempt.
    EXPECT_EQ(alt2.ShowReport(&compare), TShowReportOutcome::ShowReport);
    EXPECT_FALSE(alt2.CalcDataChanged());
    EXPECT_EQ(CurrentKVMain(), &alt2);
}

// A comparison calculates only the alternatives that need it: one whose results are there
// is left alone, and alternatives that are calculated but lack the report's results (a
// reopened project) are calculated once the user agrees, not unasked.
TEST_F(Alternatives, AComparisonCalculatesOnlyWhereResultsAreMissingAndAsksFirst)
{
    TKVMain& ref = AddAlternative("Reference");
    Units(ref, {"A"});
    TKVMain& alt = AddAlternative("Alt 1");
    Units(alt, {"A"});
    std::set<const TKVMain*> withResults{&ref};
    TReportCalcNeeds compare;
    compare.IsCompareReport = true;
    compare.NeedCalculationUncond = true;  // as the current alternative, which lacks them, says
    // The callback has no parameter and answers for CurrentKVMain(), so the comparison has to make
    // each alternative current before it asks.
    compare.ResultsMissing = [&] { return !withResults.count(CurrentKVMain()); };
    int asked = 0;
    bool agree = false;
    KVMainHooks().ConfirmCalculationForResults = [&](int32_t Count) {
        ++asked;
        // The number of alternatives that lack results. The reference has them and is not counted.
        EXPECT_EQ(Count, 1);
        return agree;
    };
    SetCurrentKVMain(&alt);
    EXPECT_EQ(alt.ShowReport(&compare), TShowReportOutcome::ExportCancelled);
    EXPECT_EQ(Script().Runs, 0);
    agree = true;
    EXPECT_EQ(alt.ShowReport(&compare), TShowReportOutcome::ShowReport);
    EXPECT_EQ(Script().Runs, 1);  // the alternative without results, not the reference
    EXPECT_EQ(asked, 2);
    // Changed data is calculated without a question, as before.
    withResults.insert(&alt);
    Item(ref.Root().Items(0), 0)->SetCalcChanged(true);
    EXPECT_EQ(alt.ShowReport(&compare), TShowReportOutcome::ShowReport);
    // The added run is that of the changed reference. The other alternative now has its results
    // and is left alone, even though NeedCalculationUncond is still set.
    EXPECT_EQ(Script().Runs, 2);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(CurrentKVMain(), &alt);
}

TEST_F(Alternatives, OptimiserCalculationSetsThePeriodBackAndClearsFlagsOfAOneYearProject)
{
    TKVMain& m = AddAlternative("Reference");
    Units(m, {"A"});
    int32_t period = 8, seenPeriod = 0;
    int cleared = 0, fullUpdates = 0;
    KVMainHooks().GetOptimizationPeriodLength = [&] { return period; };
    KVMainHooks().SetOptimizationPeriodLength = [&](int32_t v) { period = v; };
    KVMainHooks().YearsInCalculation = [] { return 1; };
    KVMainHooks().ClearOptiChangeFlags = [&] { ++cleared; };
    KVMainHooks().OptiNeedsFullUpdate = [&] { ++fullUpdates; };
    // The factory is called during CalculateOPTI(), so it sees the period in force for the run: 1
    // instead of the project's 8, which is back afterwards.
    m.FCalculationClass = [&] {
        seenPeriod = period;
        return std::make_unique<TNullCalculation>();
    };
    EXPECT_TRUE(m.CalculateOPTI());
    EXPECT_EQ(seenPeriod, 1);
    EXPECT_EQ(period, 8);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(fullUpdates, 0);
    // A second alternative turns the same call into one that asks for a full update; with a single
    // one-year alternative, clearing the change flags was enough.
    AddAlternative("Alt 1");
    EXPECT_TRUE(m.CalculateOPTI());
    EXPECT_EQ(fullUpdates, 1);
    EXPECT_TRUE(m.FFullUpdateTimeseriesFlag);
}

TEST_F(Alternatives, OperationsOverAllAlternativesRestoreTheCurrentOnFailure)
{
    TKVMain& ref = AddAlternative("Reference");
    TKVMain& alt = AddAlternative("Alt 1");
    SetCurrentKVMain(&alt);
    QList<TKVMain*> stopped;
    KVMainHooks().StopEditForms = [&](TKVMain& m) {
        stopped << &m;
        if (&m == &ref) throw Exception("form refuses");
    };
    // The reference comes first in the list and raises at once, while another alternative was
    // current before. The error passes on and that alternative is current again.
    EXPECT_THROW(KVMainList().StopEditFormsAll(), Exception);
    EXPECT_EQ(CurrentKVMain(), &alt);
    KVMainHooks().UpdateGraphical = [&](TKVMain&) { throw Exception("diagram"); };
    EXPECT_THROW(KVMainList().UpdateAndValidateGraphicalComponents(), Exception);
    EXPECT_EQ(CurrentKVMain(), &alt);
    EXPECT_FALSE(GetStatusMsg()->Items().contains("GraphicUpdate"));

    // Units of measure: only from the reference, which is current afterwards.
    SetCurrentKVMain(&alt);
    ref.HandleConversionUnitChange({});
    EXPECT_EQ(CurrentKVMain(), &alt);
    SetCurrentKVMain(&ref);
    ref.HandleConversionUnitChange({});
    EXPECT_EQ(CurrentKVMain(), &ref);
}

TEST_F(Alternatives, ClearingTheProjectEmptiesTreesButKeepsTheAlternatives)
{
    TKVMain& ref = AddAlternative("Reference");
    Units(ref, {"A"});
    KVMainList().FCurFilename = "x.kxpx";
    KVMainList().FBackupLockFileHandle = 5;
    KVMainList().ClearData(true);
    // Clearing removes the nodes and the file's data, not the alternatives themselves, so the
    // reference ref is still valid for the next line.
    EXPECT_EQ(KVMainList().Count(), 1);
    EXPECT_EQ(ref.Root().Count(), 0);
    EXPECT_EQ(KVMainList().FBackupLockFileHandle, 0);
    EXPECT_TRUE(KVMainList().FCurFilename.isEmpty());
}

}  // namespace kx::test

namespace kx::test {

TEST_F(Alternatives, RenamingANodeCleansTheNameAndAsksOnlyForRealChanges)
{
    RegisterQELDialogsImpl();
    TKVMain& m = AddAlternative("Reference");
    TKVSubData& units = Units(m, {"Boiler"});
    TKVSubData* boiler = &units.SubData().Items(0);
    int asked = 0, edited = 0;
    bool allow = true;
    KVMainHooks().TestNameOK = [&](const QString&, TKVSubData*, bool) {
        ++asked;
        return allow;
    };
    KVMainHooks().EditNodeInForm = [&](TKVSubData*) { ++edited; };
    // A name made of blanks is refused before anybody is asked, and the node keeps its old one.
    EXPECT_FALSE(m.SetName(boiler, "   ", false, true, false));
    EXPECT_EQ(boiler->GetName(), "Boiler");
    EXPECT_TRUE(m.SetName(boiler, "BOILER", false, true, false));  // case only: no question
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(boiler->GetName(), "BOILER");
    // The open form is told about the new name, but not about the blank one refused above, so the
    // count is 1.
    EXPECT_EQ(edited, 1);
    allow = false;
    EXPECT_FALSE(m.SetName(boiler, "Engine", false, true, true));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(boiler->GetName(), "BOILER");
    // During a version conversion the renaming is refused, even though the name test would now
    // allow it.
    KVMainHooks().VersionConversionInprogress = [] { return true; };
    allow = true;
    EXPECT_FALSE(m.SetName(boiler, "Engine", false, true, true));
    EXPECT_EQ(boiler->GetName(), "BOILER");
}

TEST_F(Alternatives, RenewedCategoryIdsAreSharedByTheAlternatives)
{
    RegisterProgramDataForms(FormDataRegister());
    TKVMain& ref = AddAlternative("Reference");
    ref.InitializeDataTree(false);
    TKVMain& alt = AddAlternative("Alt 1");
    // Each tree is built while its own alternative is current; the reference is made current again
    // before the ids are renewed.
    SetCurrentKVMain(&alt);
    alt.InitializeDataTree(false);
    SetCurrentKVMain(&ref);
    TKVBaseData* refUnits = ref.SubDataById(600)->BaseData();
    TKVBaseData* altUnits = alt.SubDataById(600)->BaseData();
    ASSERT_TRUE(refUnits && altUnits);
    const uint32_t before = refUnits->UniqueID();
    // Gives the category items new ids, with items of the same category getting the same id in
    // both alternatives. Two separately drawn ids would fail the last comparison.
    RenewRootUniqueIDs();
    EXPECT_NE(refUnits->UniqueID(), before);
    EXPECT_EQ(altUnits->UniqueID(), refUnits->UniqueID());
}

TEST_F(Alternatives, ANodeOfARegisteredKindTakesItsFormAndBaseIdFromTheRegister)
{
    FormDataRegister().RegisterDataForm(QString(), "TStrategy", "TCheckedItem", "Operation strategy", 700, kdControl);
    TKVSubData node;
    // The kind alone is set on a node that belongs to no alternative. Form, base id and item class
    // all follow from the entry registered for kdControl.
    node.SetDataType(kdControl);
    EXPECT_EQ(node.FormClassName, "TStrategy");
    EXPECT_EQ(node.BaseID(), 700);
    EXPECT_NE(dynamic_cast<TCheckedItem*>(node.BaseData()), nullptr);
}

}  // namespace kx::test
