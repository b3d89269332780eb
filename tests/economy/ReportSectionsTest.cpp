// The item sections of the economy reports: which items each section lists, the values
// per value kind, the titles, the cash-flow comparison over alternatives, and the
// copy-table text of a small economy (an investment and a loan with a fee).
#include "economy/EcoReportRows.h"
#include "economy/EcoReportSections.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyFinancingData.h"
#include "foundation/ReportClipBoardData.h"
#include "tests/economy/EconomyFixture.h"

#include <cmath>

namespace kx::test {
namespace {

class ReportSections : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        EcoBase->SetCurrency(QStringLiteral("EUR"));
        EcoReportState() = TEcoReportState{};
        EcoReportState().FirstYear = 2024;
        EcoReportState().LastYear = 2027;
    }
    void TearDown() override
    {
        EcoReportState() = TEcoReportState{};
        EconomyFixture::TearDown();
    }
    TFinancingData& AddFinancing(const QString& Name, TLoanType Type)
    {
        auto& f = *static_cast<TFinancingData*>(AddChild(*FinanceNode, "TFinancingData", Name).BaseData());
        f.Initialize(0);
        f.SetLoanType(Type);
        return f;
    }
    // A plant of 12000 depreciated linearly over 4 years and a two-year annuity loan of
    // 10000 at 6 % with a fee of 100 at disbursement, both from 1 January 2024.
    void BuildSmallEconomy()
    {
        TInvestmentData& inv = AddInvestment("Plant");
        inv.Investment().InsertTimeValue(EncodeDate(2024, 1, 1), 12000);
        inv.SetDepreciationType(dtLinear);
        inv.SetDepreciationPeriodYears(4);
        PlantId = inv.UniqueID();
        TFinancingData& loan = AddFinancing("Bank loan", ltNominalLoan);
        loan.SetAmortization(atAnnuity);
        loan.Disbursement().InsertTimeValue(EncodeDate(2024, 1, 1), 10000);
        loan.SetLoanPeriodYears(2);
        loan.SetPaymentsprYear(1);
        loan.SetAnnualInterest(6);
        loan.Fee().Add().SetAmount(100);
        Eco();
    }
    // The copy-table text of a list, rows by "\n", cells by ";".
    uint32_t PlantId = 0;
    static QString CopyText(const TEcoReportList& List)
    {
        TReportClipBoardData clip;
        clip.delim = QLatin1Char(';');
        AddReportLinesToClipBoard(List, EcoReportState().ReportKind, clip);
        return clip.Lines().join(QLatin1Char('\n'));
    }
};

TEST_F(ReportSections, ItemSetsOfTheSelectors)
{
    TInvestmentData& plain = AddInvestment("Plain");
    TInvestmentData& indexed = AddInvestment("Indexed");
    indexed.SetIndexID(7);
    TFinancingData& nominal = AddFinancing("Nominal", ltNominalLoan);
    nominal.Fee().Add().SetAmount(50);
    TFinancingData& foreign = AddFinancing("Foreign", ltForeignLoan);
    foreign.SetIndexingBooked(40);
    TFinancingData& grant = AddFinancing("Grant", ltGrant);
    TFinancingData& owners = AddFinancing("Owners", ltOwnersCapital);
    TTaxationData& tax = AddTaxation("Tax");
    Eco();
    using Ids = std::vector<uint32_t>;
    const uint32_t p = plain.UniqueID(), i = indexed.UniqueID(), n = nominal.UniqueID(), f = foreign.UniqueID(),
                   g = grant.UniqueID(), o = owners.UniqueID(), t = tax.UniqueID();
    const struct {
        int32_t Selector;
        Ids Expected;
    } cases[] = {
        {evsInvestment, {p, i}},        {evsLeftForDepreciation, {p, i}}, {evsDepreciationIndexing, {i}},
        {evsDisbursement, {n, f, o}},   {evsInterest, {n, f, o}},         {evsRemainingDebt, {n, f, o}},
        {evsIndexDepreciation, {f}},    {evsDisbursementFee, {n}},        {evsGrantDepreciation, {g}},
        {evsNothing, {o}},              {evsTax, {t}},                    {evsTaxYearBefore, {t}},
        {evsBookedIndexing, {}},        {evsIndexBalance, {}},            {evsLeftForGrantDepreciation, {}},
        {evsNegativeBookValue, {}},
    };
    for (const auto& c : cases) {
        Ids got;
        QHash<uint32_t, QString> names;
        CollectSectionItemIds(c.Selector, Main, &names, got);
        EXPECT_EQ(got, c.Expected) << "selector " << c.Selector;
        for (uint32_t id : got) EXPECT_FALSE(names.value(id).isEmpty());
    }
}

TEST_F(ReportSections, MonthlyCashFlowSectionsOfTheSmallEconomy)
{
    BuildSmallEconomy();
    EcoReportState().ReportKind = 0;
    TEcoReportList list;
    std::vector<double> cols;
    bool rows = false;
    AddInvestmentRows(cols, list, 0, rows);
    EXPECT_TRUE(rows);
    ASSERT_EQ(cols.size(), 12u);
    EXPECT_EQ(cols[0], 12000);
    AddLongTermFinancingCashRows(cols, list, 0, rows);
    EXPECT_EQ(cols[0], 9900);  // net of the fee
    AddDebtServiceRows(cols, list, 0, rows);
    AddTaxPaymentRows(cols, list, 0, rows);
    EXPECT_FALSE(rows);  // no taxation item: nothing added
    EXPECT_EQ(CopyText(list), QStringLiteral(";Investments;;\n"
                                             "; Plant;12,000;12,000;0;0;0;0;0;0;0;0;0;0;0;\n"
                                             ";Cash From Long Term Financing;;\n"
                                             "; Bank loan;9,900;9,900;0;0;0;0;0;0;0;0;0;0;0;\n"
                                             ";Debt service;;\n"
                                             "; Bank loan;5,454;0;0;0;0;0;0;0;0;0;0;0;5,454;"));
    ASSERT_EQ(cols.size(), 12u);  // an empty section leaves zero columns
    EXPECT_EQ(cols[11], 0);
    // The second year holds the last instalment.
    TEcoReportList second;
    AddDebtServiceRows(cols, second, 1, rows);
    EXPECT_NEAR(cols[11], 10000 * 0.06 / (1 - std::pow(1.06, -2)), 1e-8);
}

TEST_F(ReportSections, SectionsOfTheSummaryHaveTheirOwnTitlesAndTheFeeList)
{
    BuildSmallEconomy();
    EcoReportState().ReportKind = 3;
    TEcoReportList list;
    std::vector<double> cols;
    bool rows = false;
    AddDepreciationRows(cols, list, 0);
    AddFinancialExpenditureRows(cols, list, 0, rows);
    EXPECT_TRUE(rows);
    AddLongTermLiabilityRows(cols, list, 0, rows);
    EXPECT_EQ(CopyText(list), QStringLiteral(";Depreciations;;\n"
                                             "; Bank loan;0;0;0;\n"
                                             ";Depreciations;;\n"
                                             "; Plant;3,000;3,000;3,000;\n"
                                             "Financial Expenditures;\n"
                                             ";, interest and fee's;;\n"
                                             "; Bank loan;600;309;0;\n"
                                             "; Interest on Cash Account;0;0;0;\n"
                                             ";Long Term Liabilities;;\n"
                                             "; Bank loan;5,146;0;0;"));
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_NEAR(cols[0], 10000 - (10000 * 0.06 / (1 - std::pow(1.06, -2)) - 600), 1e-8);
}

// Owners' capital and the negative book values are sections of their own; the fees of
// the loans follow the interest as fees, not as their interest once more.
TEST_F(ReportSections, OwnersCapitalReservesAndTheFeeListOfAForeignLoan)
{
    BuildSmallEconomy();
    TFinancingData& foreign = AddFinancing("Foreign loan", ltForeignLoan);
    // Without an index the foreign loan fails its check and has no schedule: its rows
    // are zero, but it makes the fees of every loan part of the section.
    foreign.SetAmortization(atAnnuity);
    foreign.Disbursement().InsertTimeValue(EncodeDate(2024, 1, 1), 1000);
    foreign.SetLoanPeriodYears(1);
    foreign.SetPaymentsprYear(1);
    foreign.SetAnnualInterest(10);
    foreign.Fee().Add().SetAmount(25);
    TFinancingData& owners = AddFinancing("Equity", ltOwnersCapital);
    owners.Disbursement().InsertTimeValue(EncodeDate(2024, 1, 1), 2000);
    TInvestmentData& sale = AddInvestment("Sale");
    sale.Investment().InsertTimeValue(EncodeDate(2024, 1, 1), -400);
    sale.SetDepreciationType(dtLinear);
    sale.SetDepreciationPeriodYears(2);
    Eco();
    EcoReportState().ReportKind = 3;
    TEcoReportList list;
    std::vector<double> cols;
    bool rows = false;
    AddFinancialExpenditureRows(cols, list, 0, rows);
    EXPECT_TRUE(rows);
    // The fee list holds the fees at disbursement of the loans that have one.
    const QStringList texts = list.Texts();
    ASSERT_EQ(texts.size(), 8);
    EXPECT_EQ(texts[2], QStringLiteral("\t\t Bank loan\t600\t309\t0"));
    EXPECT_EQ(texts[3], QStringLiteral("\t\t Foreign loan\t0\t0\t0"));
    EXPECT_EQ(texts[5], QStringLiteral("\t\t Bank loan\t100\t0\t0"));
    EXPECT_EQ(texts[6], QStringLiteral("\t\t Foreign loan\t0\t0\t0"));
    EXPECT_EQ(cols[0], 600 + 100);  // the interest once, the fee once
    list.Clear();
    AddOwnersCapitalRows(cols, list, 0, rows);
    EXPECT_TRUE(rows);
    AddNegativeBookValueRows(cols, list, 0, rows);
    EXPECT_TRUE(rows);
    AddTaxPaymentRows(cols, list, 0, rows);
    EXPECT_FALSE(rows);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Line(0).Text, QStringLiteral("\t\tOwners Capital\t\t\t"));
    EXPECT_TRUE(list.Line(1).Text.startsWith(QStringLiteral("\t\t Equity\t")));
    EXPECT_EQ(list.Line(2).Text, QStringLiteral("\t\tReserves\t\t\t"));
    EXPECT_TRUE(list.Line(3).Text.startsWith(QStringLiteral("\t\t Sale\t")));
}

// The cash-flow comparison lists an item of any alternative, with "0" where an
// alternative lacks it, and restores the current alternative.
TEST_F(ReportSections, CashFlowComparisonOverTwoAlternatives)
{
    BuildSmallEconomy();
    TKVMain* first = Main;
    const uint32_t plantId = PlantId;
    TKVMain& m = KVMainList().Add();
    SetCurrentKVMain(&m);
    Main = &m;
    AddRoot("TProjectID", 100);
    auto& eco = AddRoot("TecoExtCondBaseData", 800);
    static_cast<TecoExtCondBaseData*>(eco.BaseData())->SetCurrency(QStringLiteral("EUR"));
    AddPaymentGroup(eco, "Revenues");
    AddPaymentGroup(eco, "Operation expenditures");
    InvestmentsNode = &AddChild(eco, "TKVBaseData", "Investments");
    FinanceNode = &AddChild(eco, "TEcoFinanceBaseData", "Financing");
    TaxNode = &AddChild(eco, "TKVBaseData", "Taxation");
    TInvestmentData& plant = AddInvestment("Plant B");
    plant.SetUniqueID(plantId);
    plant.Investment().InsertTimeValue(EncodeDate(2024, 3, 1), 15000);
    Eco();
    SetCurrentKVMain(first);
    EcoReportState().ReportKind = 16;
    TEcoReportList list;
    std::vector<double> cols;
    bool rows = false;
    AddInvestmentRows(cols, list, 0, rows);
    AddDebtServiceRows(cols, list, 0, rows);
    EXPECT_TRUE(rows);
    EXPECT_EQ(CurrentKVMain(), first);
    EXPECT_EQ(list.Texts(), (QStringList{"\tInvestments\t\t", "\t Plant\t12,000\t15,000", "\tDebt service\t\t",
                                         "\t Bank loan\t5,454\t0"}));
    ASSERT_EQ(cols.size(), 2u);
}

}  // namespace
}  // namespace kx::test
