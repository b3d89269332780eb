// The economy base data: ratio checks, change flags, copies, the year of a ratio, and
// the inflation-index check by module; the payment item's basics and the economy
// object's lookups.
#include "economy/PaymentCheck.h"
#include "tests/economy/EconomyFixture.h"

namespace kx::test {
namespace {

class EconomyBase : public EconomyFixture {
protected:
    // Appends a ratio to the fixture's base data. The reference points into the ratio list and
    // must not be used after the list is cleared.
    TRatioType& AddRatio(const QString& Name, const QString& Formula, TShowtype Shown)
    {
        TRatioType& r = EcoBase->Ratios().Add();
        r.SetName(Name);
        r.SetFormula(Formula);
        r.SetShownAs(Shown);
        return r;
    }
};

TEST_F(EconomyBase, RatioCheckStopsAtTheFirstFailureAndHeadingsNeverFail)
{
    Eco();
    EcoBase->SetRatiochecked(true);
    // The text would not compile as a formula, so an stOk below shows that headings are skipped.
    AddRatio("Heading", "this is no formula (", TShowtype::Header);
    AddRatio("Margin", "1\t5*2", TShowtype::Percentage);  // TAB is the stored decimal mark
    EXPECT_EQ(EcoBase->GetStatus(), stOk);
    AddRatio("Broken", "2*(", TShowtype::Number);
    AddRatio("Also broken", "3+", TShowtype::Number);
    // Two formulas are broken but one error is expected: the check ends at "Broken" and does not
    // get to "Also broken".
    EXPECT_EQ(EcoBase->GetStatus(), stError);
    ASSERT_EQ(EcoBase->ErrorList().size(), 1);
    EXPECT_EQ(EcoBase->ErrorList()[0], "Economy keyfigure - Broken: Error in function \"2*(\": \")\" expected");
    // Not in use: not checked.
    EcoBase->ErrorList().clear();
    EcoBase->SetRatiochecked(false);
    EXPECT_EQ(EcoBase->GetStatus(), stOk);

    // The shared expression of the status pass carries the payment symbols.
    EcoBase->Ratios().Clear();
    // "Revenues" is a payment symbol, not plain arithmetic, so this formula needs the expression
    // that SetupStatusEvaluators provides.
    AddRatio("Revenue share", "Revenues/10", TShowtype::Percentage);
    EcoBase->SetRatiochecked(true);
    KVMainHooks().SetupStatusEvaluators();
    ASSERT_NE(PaymentCheckExpression(), nullptr);
    EXPECT_EQ(EcoBase->GetStatus(), stOk);
    // The shared expression lives only between setup and free; afterwards the accessor gives null
    // again.
    KVMainHooks().FreeStatusEvaluators();
    EXPECT_EQ(PaymentCheckExpression(), nullptr);
}

TEST_F(EconomyBase, FlagsCopiesAndDefaults)
{
    TecoExtCondBaseData fresh;
    EXPECT_TRUE(fresh.ShowOperationIncomeProductionGraphic());
    EXPECT_FALSE(fresh.Ratiochecked());

    TRatioType& r = AddRatio("ROI", "Income/Investment", TShowtype::Percentage);
    r.SetChanged(false);
    // Only the case differs from the stored formula: the new spelling is kept, but it does not
    // count as a change.
    r.SetFormula("INCOME/investment");
    EXPECT_EQ(r.Formula(), "INCOME/investment");
    EXPECT_FALSE(r.Changed());
    r.SetFormulaUnit("%");
    EXPECT_FALSE(r.Changed());
    // Unlike the formula unit, this setting marks the ratio as changed.
    r.SetShowOnProdGraphics(true);
    EXPECT_TRUE(r.Changed());

    EcoBase->SetChanged(false);
    // Kept to show that setting the change flag leaves the modification time alone.
    const TDateTime stamp = EcoBase->ModifiedTime();
    EcoBase->SetIRRMonthlyBased(true);
    EXPECT_TRUE(EcoBase->GetChanged());
    EXPECT_EQ(EcoBase->ModifiedTime(), stamp);
    EcoBase->SetChanged(false);
    // A pure display choice, which does not mark the data as changed.
    EcoBase->SetShowOperationIncomeProductionGraphic(false);
    EXPECT_FALSE(EcoBase->GetChanged());
    EcoBase->SetCalcChanged(false);
    // The choice of index sets the separate flag for changed calculation input.
    EcoBase->SetIndexID(77);
    EXPECT_TRUE(EcoBase->GetCalcChanged());

    EcoBase->SetCurrency("EUR");
    EcoBase->SetCalcRate(4.25);
    EcoBase->SetShowInvestchecked(true);
    EcoBase->SetShowIRRChecked(true);
    EcoBase->SetRatiochecked(true);
    EcoBase->TotalPaymentData().MIncome().SetItem(3, 12.5);
    // The copy is also checked for values set further up: index 77, the monthly IRR, the hidden
    // graphic and the ROI ratio with its unit.
    TecoExtCondBaseData copy;
    copy.Assign(*EcoBase);
    EXPECT_EQ(copy.Currency(), "EUR");
    EXPECT_EQ(copy.IndexID(), 77u);
    EXPECT_EQ(copy.CalcRate(), 4.25);
    EXPECT_TRUE(copy.ShowInvestchecked());
    EXPECT_TRUE(copy.ShowIRRChecked());
    EXPECT_TRUE(copy.IRRMonthlyBased());
    EXPECT_TRUE(copy.Ratiochecked());
    EXPECT_FALSE(copy.ShowOperationIncomeProductionGraphic());
    ASSERT_EQ(copy.Ratios().Count(), 1);
    EXPECT_EQ(copy.Ratios()[0].FormulaUnit(), "%");
    EXPECT_EQ(copy.TotalPaymentData().MIncome()[3], 12.5);
    // Assigning from an object of an unrelated class throws instead of copying nothing.
    EXPECT_THROW(r.Assign(copy.TotalPaymentData()), Exception);
}

TEST_F(EconomyBase, CalcRatioEvaluatesTheExpressionInTheGivenYear)
{
    TKXArtExpression e;
    // Returns 100 plus the year index that the expression holds while it is evaluated, which makes
    // the year passed to CalcRatio visible in the result.
    e.AddUserFunction(QStringLiteral("YearValue"), 0, [](TFormulaCalc& c) {
        return NumberItem(100 + TKXArtExpression::Of(c)->Yndx());
    });
    // Compiled once and evaluated for two years: year 0 gives 100*2 = 200, year 3 gives 103*2 =
    // 206.
    e.Compile(QStringLiteral("YearValue*2"));
    EXPECT_EQ(EcoBase->CalcRatio(0, e), 200);
    EXPECT_EQ(EcoBase->CalcRatio(3, e), 206);
}

TEST_F(EconomyBase, ADeletedInflationIndexIsAnErrorInTheInvestmentAndBudgetModulesOnly)
{
    // A payment that follows inflation, combined with an index id that no object has.
    AddPayment(*Revenues, "Sales", {1}).SetIndexDevelopment(idIncreaseWithInflation);
    EcoBase->SetIndexID(4242);
    Eco();
    EXPECT_EQ(EcoBase->GetStatus(), stError);
    EXPECT_EQ(EcoBase->ErrorList().last(),
              EcoBase->GetDataName() + ": Inflation Index Error. Original selected inflation index might have been deleted");
    EcoBase->ErrorList().clear();
    // The payment and the missing index stay as they were; the module choice alone turns the error
    // into stOk.
    Pid->SetOperationModuleSelected(true);
    EXPECT_EQ(EcoBase->GetStatus(), stOk);
    // An index of that id in the external conditions is no error.
    Pid->SetBudgetModuleSelected(true);
    // The budget module has switched the check on again, so the last stOk means that the index was
    // found, not that the check was left out.
    auto& ext = AddRoot("TKVBaseData", 200);
    auto& index = AddChild(ext, "TIndexData", "Prices");
    EcoBase->SetIndexID(index.BaseData()->UniqueID());
    EXPECT_EQ(EcoBase->GetStatus(), stOk);
}

TEST_F(EconomyBase, PaymentItemDefaultsKindsSumsAndEmissionUnits)
{
    TEconomyData p;
    EXPECT_EQ(p.PaymentType(), ptPaymentGroup);
    EXPECT_EQ(p.PaymentSelectFormular(), "1");
    EXPECT_TRUE(p.PricePerUnitFlag());
    EXPECT_TRUE(p.IncludeInOperStrategy());
    EXPECT_EQ(p.IndexDevelopment(), idConstant);
    EXPECT_EQ(p.UsedInProductionGraphicGraphList()[0], kPaymentGraphListNotSet);
    // Kind 2 turns the item into an environment payment, the kind whose emission units are tried
    // next.
    p.Initialize(2);
    EXPECT_EQ(p.PaymentType(), ptEnvironment);
    p.SetDefEmisUnitInput(mKg);
    p.SetDefEmisUnitOutput(mTon);
    // Input in kg and output in tonnes gives 1/1000, compared as float to allow for rounding; the
    // opposite direction gives exactly 1000.
    EXPECT_FLOAT_EQ(float(p.EmisFactor()), 0.001f);
    EXPECT_EQ(p.EmisUnitStr(), "tonne");
    p.SetDefEmisUnitInput(mTon);
    p.SetDefEmisUnitOutput(mKg);
    EXPECT_EQ(p.EmisFactor(), 1000);
    // A unit named by the user has no known conversion, so the factor falls back to 1 even though
    // tonne and kg are still set.
    p.SetUserdefinedEmissionUnit("bags");
    EXPECT_EQ(p.EmisFactor(), 1);
    EXPECT_EQ(p.EmisUnitStr(), "bags");

    TKVSubData* group = AddPaymentGroup(*Operation, "Costs");
    // A has separate amounts for cash, income and account. B is given one list only, and the sums
    // below show where that list counts.
    AddPayment(*group, "A", {1, 2, 3}, {10, 20, 30}, {100, 200, 300});
    AddPayment(*group, "B", {4, 5, 6}).SetIndexDevelopment(idIncreaseWithInflation);
    TEconomyDataCalc& eco = Eco();
    TEconomyData* costs = eco.GetOperReve(eco.OperationRoot(), 0);
    ASSERT_NE(costs, nullptr);
    // MonthlyPaymentNew adds to this variable and does not reset it, so each expected value
    // contains the ones before.
    double sum = 0;
    // Month index 1: 2 from A and 5 from B make 7.
    costs->MonthlyPaymentNew(1, cptCash, sum);
    EXPECT_EQ(sum, 7);
    // Month index 2: 30 from A and 6 from B make 36, so B's single list counts as income too.
    costs->MonthlyPaymentNew(2, cptIncome, sum);
    EXPECT_EQ(sum, 7 + 36);
    // Month index 0: the 100 comes from A alone; B adds nothing to the account.
    costs->MonthlyPaymentNew(0, cptAccount, sum);
    EXPECT_EQ(sum, 7 + 36 + 100);
    // One member that follows inflation, here B, is enough for the whole group to report it.
    EXPECT_TRUE(costs->IncreasedWithInflation());
    EXPECT_TRUE(eco.AnyPaymentsUsingInflation());
    // Starts at 99 so that the 0 below proves the call wrote to it.
    double missing = 99;
    eco.getmissingPayment(costs, missing, true);
    EXPECT_EQ(missing, 0);

    // The data tree's walks see payments and groups by their kind.
    ASSERT_TRUE(KVMainHooks().PaymentKind);
    EXPECT_EQ(KVMainHooks().PaymentKind(costs), TPaymentKind::ptPaymentGroup);
    EXPECT_EQ(KVMainHooks().PaymentKind(EcoBase), TPaymentKind::ptEconomyBase);
}

TEST_F(EconomyBase, EconomyObjectFindsItsItemsAndAnswersZeroForUnknownIds)
{
    TInvestmentData& a = AddInvestment("A");
    TInvestmentData& b = AddInvestment("B");
    TTaxationData& t = AddTaxation("T");
    // Called once the items are in the tree, since the counts and indexes below are those of the
    // economy object's last update.
    TEconomyDataCalc& eco = Eco();
    EXPECT_EQ(eco.InvestmentCount(), 2);
    EXPECT_EQ(eco.InvestmentUIDToNdx(b.UniqueID()), 1);
    EXPECT_EQ(eco.InvestmentNdxToUid(0), a.UniqueID());
    // An index past the end gives null, whereas an unknown id further down gives the amount 0.
    EXPECT_EQ(eco.GetInvest(5), nullptr);
    EXPECT_EQ(eco.TaxCount(), 1);
    EXPECT_EQ(eco.TaxUIDToNdx(t.UniqueID()), 0);
    EXPECT_EQ(eco.GetTaxation(1), nullptr);
    EXPECT_EQ(eco.FinancingCount(), 0);
    EXPECT_EQ(eco.Investment(123456, 0), 0);
    EXPECT_EQ(eco.Depreciation(a.UniqueID(), EncodeDate(2024, 1, 1)), 0);  // no series yet
    EXPECT_EQ(eco.GetEconomyBase(), EcoBase);
    // Set after the economy object was built and still seen: rates and account settings are read
    // from the data when asked for.
    EcoBase->SetCalcRate(3.5);
    EXPECT_EQ(eco.CalcRate(), 3.5);
    Finance->SetCashAccountNegative(9);
    EXPECT_EQ(eco.CashAccountNegative(), 9);
    Pid->SetDesignModuleSelected(true);
    EXPECT_EQ(eco.CashAccountNegative(), 0);  // only in the investment and budget modules
    // Begin = end other than 0 changes nothing.
    AddInvestment("C");
    // "C" is already in the tree, but the count stays at 2 because this call does not collect the
    // items again.
    eco.UpdateInternalData(5, 5);
    EXPECT_EQ(eco.InvestmentCount(), 2);
}

}  // namespace
}  // namespace kx::test
