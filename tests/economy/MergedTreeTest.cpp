// The comparison of alternatives over merged payment trees: each item once, an item an
// alternative adds placed after its upper sibling, "0" where an alternative lacks an item
// or holds it under another parent, group totals at every depth (also deeper than ten),
// and the environment methods' rows.
#include "economy/EcoMergedTree.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "tests/economy/EconomyFixture.h"

namespace kx::test {
namespace {

class MergedTree : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        EcoReportState() = TEcoReportState{};
        EcoReportState().ReportKind = 16;
    }
    void TearDown() override
    {
        EcoReportState() = TEcoReportState{};
        EconomyFixture::TearDown();
    }
    // A second alternative with the economy's and the environment's roots, the revenue
    // root under the reference's id; it becomes current.
    void AddAlternative()
    {
        const uint32_t revenuesId = Revenues->BaseData()->UniqueID();
        TKVMain& m = KVMainList().Add();
        SetCurrentKVMain(&m);
        Main = &m;
        AddRoot("TProjectID", 100);
        auto& eco = AddRoot("TecoExtCondBaseData", 800);
        Revenues = AddPaymentGroup(eco, "Revenues");
        Revenues->BaseData()->SetUniqueID(revenuesId);
        Operation = AddPaymentGroup(eco, "Operation expenditures");
        auto& env = AddRoot("TEnvironmentdata", 750);
        static_cast<TEconomyData*>(env.BaseData())->SetPaymentType(ptEnvironmentGroup);
        MethodsNode = &AddChild(env, "TEnvirMethodsBaseData", "CO2 and PEF intensity calculation");
    }
    static TKVSubData& Group(TKVSubData& Parent, const QString& Name, uint32_t Id)
    {
        TKVSubData* g = AddPaymentGroup(Parent, Name);
        g->BaseData()->SetUniqueID(Id);
        return *g;
    }
    static void Pay(TKVSubData& Parent, const QString& Name, uint32_t Id, double Monthly)
    {
        AddPayment(Parent, Name, std::vector<double>(36, Monthly)).SetUniqueID(Id);
    }
    static QString MergedCopy(const TEcoReportList& List)
    {
        TReportClipBoardData clip;
        clip.delim = QLatin1Char(';');
        AddReportLinesToClipBoard(List, EcoReportState().ReportKind, clip);
        return clip.Lines().join(QLatin1Char('\n'));
    }
};

TEST_F(MergedTree, AlternativesMergeIntoOneTreeWithTotalsPerGroup)
{
    TKVMain* reference = Main;
    TKVSubData& heat = Group(*Revenues, QStringLiteral("Heat"), 10);
    Pay(heat, QStringLiteral("P1"), 11, 10);
    Pay(heat, QStringLiteral("P3"), 13, 30);
    Pay(*Revenues, QStringLiteral("Moved"), 14, 1);
    Eco();
    AddAlternative();
    TKVSubData& heat2 = Group(*Revenues, QStringLiteral("Heat"), 10);
    Pay(heat2, QStringLiteral("P1"), 11, 20);
    Pay(heat2, QStringLiteral("P2"), 12, 5);
    Pay(heat2, QStringLiteral("P3"), 13, 40);
    Pay(heat2, QStringLiteral("Moved"), 14, 2);
    Eco();
    SetCurrentKVMain(reference);

    TEcoMergedTree tree;
    tree.MergeTrees(metRevenues);
    EXPECT_TRUE(tree.DuplicateEntries().empty());
    TEcoReportList list;
    tree.PrintTree(list, metRevenues, 0, QStringLiteral("%.0n"));
    EXPECT_EQ(CurrentKVMain(), reference);
    // P2 directly after P1; "Moved" under the revenues in the reference and under Heat in
    // the alternative, so each column shows it only where its parent matches.
    EXPECT_EQ(MergedCopy(list), QStringLiteral("Revenues;;\n"
                                               "Heat;;\n"
                                               "P1;120;240;\n"
                                               "P2;0;60;\n"
                                               "P3;360;480;\n"
                                               "Heat Total;480;804;\n"
                                               "Moved;12;0;\n"
                                               "Revenues Total;492;804;"));
}

TEST_F(MergedTree, GroupsNestedDeeperThanTenPrintTheirTotals)
{
    TKVSubData* parent = Revenues;
    for (uint32_t d = 0; d < 12; ++d) parent = &Group(*parent, QStringLiteral("G%1").arg(d), 100 + d);
    Pay(*parent, QStringLiteral("Deep"), 200, 1);
    Eco();
    TEcoMergedTree tree;
    tree.MergeTrees(metRevenues);
    TEcoReportList list;
    tree.PrintTree(list, metRevenues, 0, QStringLiteral("%.0n"));
    const QStringList texts = list.Texts();
    ASSERT_EQ(texts.size(), 1 + 12 + 1 + 12 + 1);
    EXPECT_EQ(texts[14], QStringLiteral("\tG11 Total\t12"));
    EXPECT_EQ(texts[25], QStringLiteral("\tG0 Total\t12"));
    EXPECT_EQ(list.Line(14).Format->FIndent, 13);
}

TEST_F(MergedTree, EnvironmentMethodsMissingInAnAlternativeShowZero)
{
    TKVMain* reference = Main;
    TEnvirMethodsData& co2 = AddMethod(QStringLiteral("CO2 Carnot"));
    co2.SetUniqueID(300);
    co2.SetEnvirMethod(enmCO2Carnot);
    co2.AKeyValue().SetItem(0, 210.6);
    Eco();
    AddAlternative();
    TEnvirMethodsData& pef = AddMethod(QStringLiteral("PEF"));
    pef.SetUniqueID(301);
    pef.SetEnvirMethod(enmPEFreference);
    pef.AKeyValue().SetItem(0, 0.7);
    Eco();
    SetCurrentKVMain(reference);
    TEcoMergedTree tree;
    tree.MergeTrees(metEnvironmentMethod);
    TEcoReportList list;
    QString fmt;
    tree.PrintTreeEnvirMethod(list, 0, fmt);
    EXPECT_EQ(list.Texts(), QStringList({QStringLiteral("\tCO2 Carnot\t211\t0"), QStringLiteral("\tPEF\t0\t0.70")}));
}

}  // namespace
}  // namespace kx::test
