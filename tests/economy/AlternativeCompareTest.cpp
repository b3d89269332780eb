// The key figures of the comparison reports: the cash-flow difference of an
// alternative against the reference, also when the two plan different periods, and
// its present value, rate of return and pay-back series.
#include "economy/EcoAlternativeCompare.h"
#include "economy/EcoReportState.h"
#include "tests/economy/EconomyFixture.h"

namespace kx::test {
namespace {

class AlternativeCompare : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        EcoReportState() = TEcoReportState{};
    }
    void TearDown() override
    {
        EcoReportState() = TEcoReportState{};
        EconomyFixture::TearDown();
    }
    // A second alternative with the economy's groups; it becomes current.
    TKVMain& AddAlternative()
    {
        TKVMain& m = KVMainList().Add();
        SetCurrentKVMain(&m);
        Main = &m;
        AddRoot("TProjectID", 100);
        auto& eco = AddRoot("TecoExtCondBaseData", 800);
        Revenues = AddPaymentGroup(eco, "Revenues");
        Operation = AddPaymentGroup(eco, "Operation expenditures");
        InvestmentsNode = &AddChild(eco, "TKVBaseData", "Investments");
        FinanceNode = &AddChild(eco, "TEcoFinanceBaseData", "Financing");
        TaxNode = &AddChild(eco, "TKVBaseData", "Taxation");
        return m;
    }
};

TEST_F(AlternativeCompare, OnlyTheReferenceGivesNoFigures)
{
    Eco();
    EXPECT_TRUE(GetPresentValueAr(TPresentValueFlags{pvfAll}).empty());
    EXPECT_TRUE(GetIRRValueAr(true).empty());
    EXPECT_TRUE(GetPayBackValueAr(true).empty());
}

// The reference plans three years, the alternative two: the alternative counts as zero
// in its missing third year (no range error).
TEST_F(AlternativeCompare, DifferenceToAShorterAlternativeIsPaddedWithZeros)
{
    TKVMain* reference = Main;
    AddInvestment("Plant").Investment().InsertTimeValue(EncodeDate(2024, 1, 1), 12000);
    Eco();
    TKVMain& second = AddAlternative();
    AddInvestment("Smaller plant").Investment().InsertTimeValue(EncodeDate(2024, 1, 1), 10000);
    AddPayment(*Revenues, "Sales", std::vector<double>(24, 1000));
    EconomyServices().CalcEndTime = [&second] {
        return CurrentKVMain() == &second ? EncodeDate(2026, 1, 1) : EncodeDate(2027, 1, 1);
    };
    Eco();
    SetCurrentKVMain(reference);

    TCashFlowArrays expected;
    expected.Revenues.assign(36, 0.0);
    for (int32_t m = 0; m < 24; ++m) expected.Revenues[size_t(m)] = 1000;
    expected.OperationExpenditures.assign(36, 0.0);
    expected.Investments.assign(36, 0.0);
    expected.Investments[0] = 2000;  // -10000 less -12000
    expected.Taxes.assign(36, 0.0);
    expected.DebtService.assign(36, 0.0);
    expected.Disbursements.assign(36, 0.0);

    {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&second);
        TCashFlowArrays diff;
        InitializeMyArraysWithReference(diff, -1);
        EXPECT_EQ(diff.Revenues, expected.Revenues);
        EXPECT_EQ(diff.Investments, expected.Investments);
        EXPECT_EQ(diff.Taxes, expected.Taxes);
        EXPECT_EQ(CurrentKVMain(), &second);
    }

    EcoReportState().ValueFactor = 0.001;
    const std::vector<double> pv = GetPresentValueAr(TPresentValueFlags{pvfAll});
    ASSERT_EQ(pv.size(), 1u);
    EXPECT_DOUBLE_EQ(pv[0], CalcPresentValue(expected, TPresentValueFlags{pvfAll}) * 0.001);
    EXPECT_GT(pv[0], 0);
    const std::vector<double> irr = GetIRRValueAr(true);
    ASSERT_EQ(irr.size(), 1u);
    EXPECT_EQ(irr[0], CalcInternalRateOfReturn(expected, true, true));

    const auto payBack = GetPayBackValueAr(false);
    ASSERT_EQ(payBack.size(), 1u);
    ASSERT_EQ(payBack[0].size(), 36u);
    EXPECT_DOUBLE_EQ(payBack[0].back(), pv[0]);
    TCashFlowArrays first = expected;
    for (TCashFlowArray* a : {&first.Revenues, &first.OperationExpenditures, &first.Investments, &first.Taxes,
                              &first.DebtService, &first.Disbursements})
        a->resize(1);
    EXPECT_DOUBLE_EQ(payBack[0][0], CalcPresentValue(first, TPresentValueFlags{pvfRev, pvfOperEx, pvfInvest}) * 0.001);
    // The months without cash flow in the alternative change nothing any more.
    EXPECT_DOUBLE_EQ(payBack[0][30], payBack[0][35]);
    EXPECT_EQ(CurrentKVMain(), reference);
}

}  // namespace
}  // namespace kx::test
