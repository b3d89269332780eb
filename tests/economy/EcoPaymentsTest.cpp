// The economy object's payment side: numbering, lookups and display names, the
// monthly cash flow, the cross-month test, rename propagation, one payment's amount
// (restrictions, index factors), the monthly sums, the relevance filter of the cost
// functions and the difference rule.
#include "economy/EcoDataCalc.h"
#include "economy/EcoStepLookups.h"
#include "tests/economy/EcoSourceFakes.h"
#include "units/EnergyPlant.h"
#include "tests/economy/EconomyFixture.h"
#include "timeseries/ExtCondServices.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kx::test {

namespace {

class EcoPayments : public EconomyFixture {
protected:
    void TearDown() override
    {
        ExtCondServices().IndexValue = nullptr;
        EconomyFixture::TearDown();
    }

    TEconomyData& Pay(TKVSubData& Group, const QString& Name, const QString& Formula, float Amount = 1)
    {
        TEconomyData& p = AddPayment(Group, Name, {});
        p.SetPaymentSelectFormular(Formula);
        p.SetAmount(Amount);
        return p;
    }
    TKVSubData& SubGroup(TKVSubData& Parent, const QString& Name) { return *AddPaymentGroup(Parent, Name); }

    // One price and one amount object per numbered payment, set up as the bridge does.
    void BuildPairs(TEconomyDataCalc& E)
    {
        E.ClearAndUpdateCalcCache();
        Prices.clear();
        Amounts.clear();
        Owned.clear();
        for (int32_t i = 0; i < E.NPCCount(); ++i) {
            TEconomyData* p = E.GetPayment(uint32_t(i), true);
            auto price = std::make_unique<TKXArtExpression>();
            auto amount = std::make_unique<TKXArtExpression>();
            E.CreateVariableListPayment(*amount);
            price->SetDataObj(p);
            amount->SetDataObj(p);
            const QString priceText = p->PriceAsTS() ? p->PriceAsTSString() : QString::number(double(p->Amount()));
            price->SetEvalStr(priceText);
            price->Compile(priceText);
            amount->SetEvalStr(p->PaymentSelectFormular());
            amount->Compile(p->PaymentSelectFormular());
            Prices.push_back(price.get());
            Amounts.push_back(amount.get());
            Owned.push_back(std::move(price));
            Owned.push_back(std::move(amount));
        }
    }

    std::vector<TKXArtExpression*> Prices, Amounts;
    std::vector<std::unique_ptr<TKXArtExpression>> Owned;
};

}  // namespace

TEST_F(EcoPayments, NumberingLookupsListNamesDepthAndMissingPayments)
{
    TEconomyData& a = Pay(*Revenues, "A", "1");
    TKVSubData& g = SubGroup(*Revenues, "G");
    TEconomyData& b1 = Pay(g, "B1", "1");
    TEconomyData& b2 = Pay(g, "B2", "1");
    TEconomyData& c = Pay(*Revenues, "C", "1");
    TEconomyData& d = Pay(*Operation, "D", "1");
    auto& envNode = *Main->SubDataById(750);
    auto& e = *static_cast<TEconomyData*>(AddChild(envNode, "TEnvironmentdata", "E").BaseData());
    e.SetPaymentType(ptEnvironment);
    b1.SetMissingPayment(10);
    b2.SetMissingPayment(5);

    TEconomyDataCalc& eco = Eco();
    eco.ClearAndUpdateCalcCache();
    // The sub-group's payments are numbered at its place; groups get no number.
    EXPECT_EQ(a.PaymentNdx, 0);
    EXPECT_EQ(b1.PaymentNdx, 1);
    EXPECT_EQ(b2.PaymentNdx, 2);
    EXPECT_EQ(c.PaymentNdx, 3);
    EXPECT_EQ(d.PaymentNdx, 4);
    EXPECT_EQ(eco.NPCCount(), 5);
    EXPECT_EQ(e.PaymentNdx, 0);
    EXPECT_EQ(eco.EmissionsCount(), 1);
    EXPECT_EQ(eco.PaymentCount(true), 5);
    EXPECT_EQ(eco.PaymentCount(false), 1);

    d.IsRevenue = true;
    EXPECT_EQ(eco.GetPayment(4, true), &d);
    EXPECT_FALSE(d.IsRevenue);
    EXPECT_EQ(eco.GetPayment(0, true), &a);
    EXPECT_TRUE(a.IsRevenue);
    EXPECT_EQ(eco.GetPayment(5, true), nullptr);
    EXPECT_EQ(eco.GetPaymentByUid(b2.UniqueID(), true), &b2);
    EXPECT_EQ(eco.GetPayment(0, false), &e);
    EXPECT_EQ(eco.GetEconomyData(c.UniqueID()), &c);
    EXPECT_EQ(eco.GetEconomyData(0xFFFFFF), nullptr);

    eco.InitPaymentTree(metRevenues);
    eco.InitPaymentTree(metOperExp);
    eco.GetPaymentList();
    EXPECT_EQ(a.NameWithParentName, "Revenues - A");
    EXPECT_EQ(b1.NameWithParentName, "G - B1");
    auto* group = static_cast<TEconomyData*>(g.BaseData());
    EXPECT_EQ(group->NameWithParentName, "Total G");
    EXPECT_EQ(d.NameWithParentName, "Operating Expenditures - D");
    ASSERT_FALSE(eco.ListOfPayments().empty());
    EXPECT_EQ(eco.ListOfPayments().back()->NameWithParentName, "Total Operation Income");
    EXPECT_EQ(static_cast<TEconomyData*>(Revenues->BaseData())->NameWithParentName, "Total Revenues");

    EXPECT_EQ(eco.FolderDepth(a), 1);
    EXPECT_EQ(eco.FolderDepth(b2), 2);
    EXPECT_EQ(eco.FolderDepth(d), 1);
    EXPECT_EQ(eco.FolderDepth(e), 0);

    double missing = 99;
    eco.getmissingPayment(group, missing, true);
    EXPECT_EQ(missing, 15);
}

TEST_F(EcoPayments, KeyValueArraysCashInterestAndTaxesOfTheYearBefore)
{
    SetPlanningPeriod(EncodeDate(2024, 1, 1), EncodeDate(2026, 1, 1));
    Pid->SetInvestModuleSelected(true);
    Finance->SetOpeningCashAccount(1000);
    Finance->SetCashAccountPositive(12);
    AddTaxation("Tax");
    TEconomyDataCalc& eco = Eco();
    eco.InitializeTaxTimeSeries();
    ASSERT_EQ(eco.FTaxArray().size(), 1u);
    // A tax at the start of month 2 is paid twelve months later.
    eco.FTaxArray()[0]->InsertTimeValue(EncodeDate(2020, 1, 1), 0);
    eco.FTaxArray()[0]->InsertTimeValue(EncodeDate(2024, 3, 1), 50);
    eco.FTaxArray()[0]->InsertTimeValue(EncodeDate(2024, 3, 2), 0);
    eco.CalcKeyValueArrays();
    ASSERT_EQ(eco.MFinDeptServices().size(), 24u);
    EXPECT_NEAR(eco.MFinDeptServices()[0], 1000 * (std::pow(1.12, 1.0 / 12) - 1), 1e-9);
    EXPECT_NEAR(eco.MFinDeptServices()[0], 9.4888, 1e-4);
    EXPECT_EQ(eco.MTaxations()[2], 0);
    EXPECT_EQ(eco.MTaxations()[14], -50);
    EXPECT_EQ(eco.MTaxations()[15], 0);
    EXPECT_NEAR(eco.MCashFlowGraphicList()[0].CashAccounts, (1000 + 9.4888) / 1000, 1e-6);

    // Outside the investment and budget modules there is no cash account.
    Pid->SetInvestModuleSelected(false);
    Pid->SetBudgetModuleSelected(false);
    EXPECT_EQ(eco.CashAccountpositive(), 0);
    EXPECT_EQ(eco.OpeningCashAccount(), 0);
}

TEST_F(EcoPayments, CrossMonthImpactOnlyFromFunctionsReadingOtherMonths)
{
    Pay(*Revenues, "Heat", "Input(1;2)*3");
    TKVSubData& g = SubGroup(*Operation, "Group");
    TEconomyData& late = Pay(g, "Maintenance", "Output(1;2)");
    EXPECT_FALSE(Eco().HasCrossMonthImpact());
    late.SetPaymentSelectFormular(QStringLiteral("FullLoadHoursAcc(1)*2"));
    EXPECT_TRUE(Eco().HasCrossMonthImpact());
}

TEST_F(EcoPayments, RenamesRewriteOnlyCallArgumentsOfEveryFormula)
{
    TEconomyData& p = Pay(*Revenues, "Gas sale", "Input( Gas )+X(M;Gas)+GasPrice+Y(Gas;1)");
    TEconomyData& q = Pay(*Operation, "Index", "Index(CPI)*Z(CPI;2)+CPIx");
    EcoBase->Ratios().Add().SetFormula(QStringLiteral("Demand(Gas)/2"));
    TEconomyDataCalc& eco = Eco();

    eco.HandleDataNameChangeFuel(QStringLiteral("Gas"), QStringLiteral("Natural gas"));
    EXPECT_EQ(p.PaymentSelectFormular(), "Input(Natural gas)+X(M;Natural gas)+GasPrice+Y(Natural gas;1)");
    EXPECT_EQ(EcoBase->Ratios().Items(0).Formula(), "Demand(Natural gas)/2");

    // A unit is renamed in every place of a list, the copy beside its original too.
    TEconomyData& u = Pay(*Operation, "Unit", "Output(B;B)+Input(A;B;B;Gas)+Input(B)+BX(1)");
    eco.HandleDataNameChangeECU(QStringLiteral("B"), QStringLiteral("Boiler"));
    EXPECT_EQ(u.PaymentSelectFormular(), "Output(Boiler;Boiler)+Input(A;Boiler;Boiler;Gas)+Input(Boiler)+BX(1)");

    // The case of a name changes everywhere it is called.
    eco.HandleDataNameChangeIndex(QStringLiteral("CPI"), QStringLiteral("cpi"));
    EXPECT_EQ(q.PaymentSelectFormular(), "Index(cpi)*Z(cpi;2)+CPIx");

    TEconomyData& s = Pay(*Operation, "Spaces", "Input( Boiler 1 ) * 2 + F (a ; b)");
    eco.CleanSpacesAllPayments();
    EXPECT_EQ(s.PaymentSelectFormular(), "Input(Boiler 1)* 2 + F(a;b)");
}

TEST_F(EcoPayments, DataTreeRenamesReachTheEconomyThroughItsHook)
{
    TEconomyData& p = Pay(*Revenues, "Sale", "Export(Spot;Spot)+Demand(Town)");
    Eco();
    ASSERT_TRUE(DataTreeObservers().DataNameChange);
    DataTreeObservers().DataNameChange(TDataNameChangeHook::EconomyElecMarket, QStringLiteral("Spot"),
                                       QStringLiteral("Day ahead"));
    DataTreeObservers().DataNameChange(TDataNameChangeHook::EconomyDemand, QStringLiteral("Town"),
                                       QStringLiteral("City"));
    EXPECT_EQ(p.PaymentSelectFormular(), "Export(Day ahead;Day ahead)+Demand(City)");
}

TEST_F(EcoPayments, EachLoanOfTheFinancingGroupIsFoundByItsIdAndAnUnknownIdGivesNothing)
{
    TKVBaseData& first = *AddChild(*FinanceNode, "TFinancingData", "Loan 1").BaseData();
    TKVBaseData& second = *AddChild(*FinanceNode, "TFinancingData", "Loan 2").BaseData();
    TEconomyDataCalc& eco = Eco();
    ASSERT_EQ(eco.FinancingCount(), 2);
    EXPECT_EQ(eco.FinancingUIDToNdx(first.UniqueID()), 0);
    EXPECT_EQ(eco.FinancingUIDToNdx(second.UniqueID()), 1);
    EXPECT_EQ(eco.Disbursement(12345, EncodeDate(2024, 1, 1)), 0);
    EXPECT_EQ(eco.FinancingUIDToNdx(12345), -1);
    EXPECT_EQ(eco.GetFinancingDataUID(12345), nullptr);
}

TEST_F(EcoPayments, CurrencyUnitTexts)
{
    EcoBase->SetCurrency(QStringLiteral("EUR"));
    TEconomyData& fixed = Pay(*Operation, "Insurance", "1");
    fixed.SetPaymentConcernType(pctFixed);
    TEconomyData& own = Pay(*Operation, "Own", "1");
    own.SetPaymentConcernType(pctUserDefined);
    own.SetUserdefinedUnit(QStringLiteral("visit"));
    TEconomyDataCalc& eco = Eco();
    EXPECT_EQ(eco.GetCurrencyUnit(fixed, false, true), "EUR/year");
    EXPECT_EQ(eco.GetCurrencyUnit(fixed, false, false), "");
    EXPECT_EQ(eco.GetCurrencyUnit(own, true, true), "EUR/visit");
    EXPECT_EQ(eco.GetCurrencyUnit(own, false, true), "EUR/");
}

TEST_F(EcoPayments, UnitIdChangeMatchesWholeNumbersOnly)
{
    TEconomyData& p = Pay(*Revenues, "P", "Input(12;5)+Output(123;5)+Turnons(12)+(12)");
    p.SetPriceAsTSString(QStringLiteral("Price(12)"));
    p.HandleECUDataIdChange(12, 34, QString(), QString());
    EXPECT_EQ(p.PaymentSelectFormular(), "Input(34;5)+Output(123;5)+Turnons(34)+(34)");
    EXPECT_EQ(p.PriceAsTSString(), "Price(12)");
}

// With a price series the amount scales the series' value; without one the amount is
// the price.
TEST_F(EcoPayments, ASeriesPriceIsScaledByTheAmount)
{
    TEconomyData& p = Pay(*Revenues, "P", "3");
    TKXArtExpression price, amount;
    Eco().CreateVariableListPayment(amount);
    amount.SetecoCalcType(ectEconomy);
    amount.Compile(p.PaymentSelectFormular());
    amount.SetEvalTime(EncodeDate(2024, 1, 1));
    price.Compile(QStringLiteral("7"));
    price.SetMndx(0);
    struct Case {
        float Amount;
        bool Series;
        double Total;
    };
    for (const Case& c : {Case{0, true, 0}, {1, true, 21}, {2, true, 42}, {2, false, 6}, {0, false, 0}}) {
        p.SetAmount(c.Amount);
        p.SetPriceAsTS(c.Series);
        double total = -1, units = -1;
        p.CalcAmount(price, amount, total, units, true);
        EXPECT_EQ(total, c.Total) << "amount " << c.Amount << ", series " << c.Series;
        EXPECT_EQ(units, 3);
    }
}

// A price series formula that does not compile is an error naming the payment and the
// formula (the hint for a series' symbol alone is in the calculation run's tests).
TEST_F(EcoPayments, APriceSeriesFormulaThatDoesNotCompileIsNamedInTheError)
{
    TEconomyData& p = Pay(*Revenues, "Power sale", "3");
    p.SetPriceAsTS(true);
    struct Case {
        const char* Formula;
        const char* Error;  // empty: no error
    };
    for (const Case& c :
         {Case{"NOSUCH", "Power sale: Error in the price series formula \"NOSUCH\": Unknown identifier 'NOSUCH'"},
          {"2*(", "Power sale: Error in the price series formula \"2*(\": \")\" expected"},
          {"2*3", ""}}) {
        p.SetPriceAsTSString(QString::fromLatin1(c.Formula));
        p.ErrorList().clear();
        const bool failed = *c.Error != 0;
        EXPECT_EQ(p.GetLocalStatus(QString(), QString(), false), failed ? stError : stOk) << c.Formula;
        if (failed) {
            ASSERT_FALSE(p.ErrorList().isEmpty()) << c.Formula;
            EXPECT_EQ(p.ErrorList().last(), QString::fromLatin1(c.Error));
        } else {
            EXPECT_TRUE(p.ErrorList().isEmpty()) << c.Formula;
        }
    }
}

TEST_F(EcoPayments, AmountOfOnePaymentRestrictionsAndIndexFactors)
{
    TEconomyData& p = Pay(*Revenues, "P", "3", 2);
    TEconomyDataCalc& eco = Eco();
    TKXArtExpression price, amount;
    eco.CreateVariableListPayment(amount);
    amount.SetecoCalcType(ectEconomy);
    auto calc = [&](TDateTime T, int32_t Month, double& Units) {
        amount.Compile(p.PaymentSelectFormular());
        amount.SetEvalTime(T);
        price.SetMndx(Month);
        double total = 0;
        p.CalcAmount(price, amount, total, Units, true);
        return total;
    };
    double units = 0;
    EXPECT_EQ(calc(EncodeDate(2024, 1, 1), 0, units), 6);
    EXPECT_EQ(units, 3);
    p.SetPaymentSelectFormular(QStringLiteral("1E308*1E308"));
    EXPECT_EQ(calc(EncodeDate(2024, 1, 1), 0, units), 0);
    EXPECT_EQ(units, 0);
    p.SetPaymentSelectFormular(QStringLiteral("3"));

    // Restricted to March .. June in the investment module.
    Pid->SetInvestModuleSelected(true);
    p.SetRestrictions(1);
    p.SetStartDate(EncodeDate(2024, 3, 1));
    p.SetEndDate(EncodeDate(2024, 6, 1));
    const TDateTime hour = 1.0 / 24;
    struct RestrictionCase {
        TDateTime T;
        double Total;
    };
    for (const RestrictionCase& c : {RestrictionCase{EncodeDate(2024, 2, 10), 0}, {EncodeDate(2024, 3, 1), 0},
                                     {EncodeDate(2024, 3, 1) + hour, 6}, {EncodeDate(2024, 5, 31) + 23 * hour, 6},
                                     {EncodeDate(2024, 6, 1), 0}})
        EXPECT_EQ(calc(c.T, 0, units), c.Total) << c.T;
    // In the operation module the dates do not count, nor do indexes.
    Pid->SetInvestModuleSelected(false);
    Pid->SetBudgetModuleSelected(false);
    Pid->SetOperationModuleSelected(true);
    EXPECT_EQ(calc(EncodeDate(2024, 2, 10), 0, units), 6);
    p.SetRestrictions(0);

    // An index that rises by one point a month from 100.
    ExtCondServices().IndexValue = [](uint32_t, double T) { return 100.0 + (YearOf(T) - 2024) * 12 + (MonthOf(T) - 1); };
    p.SetIndexDevelopment(idIndex);
    p.SetIndexID(7);
    EXPECT_EQ(calc(EncodeDate(2025, 3, 1), 14, units), 6);  // operation module: factor 1
    Pid->SetOperationModuleSelected(false);
    Pid->SetInvestModuleSelected(true);
    p.SetIndexUpdateFrequency(iufAnnual);
    EXPECT_NEAR(calc(EncodeDate(2025, 3, 1), 14, units), 6 * 1.12, 1e-12);
    EXPECT_NEAR(p.Indexval(), 1.12, 1e-12);
    p.SetIndexUpdateFrequency(iufMonthly);
    EXPECT_NEAR(calc(EncodeDate(2025, 3, 1), 14, units), 6 * 1.14, 1e-12);
    // Inflation follows the economy's inflation index, by whole years.
    p.SetIndexDevelopment(idIncreaseWithInflation);
    EcoBase->SetIndexID(9);
    EXPECT_NEAR(calc(EncodeDate(2026, 2, 1), 25, units), 6 * 1.24, 1e-12);
    EcoBase->SetIndexID(0);
    EXPECT_EQ(calc(EncodeDate(2026, 2, 1), 25, units), 6);

    // A step look-up scope asks for the modules once; the next scope sees a change.
    p.SetIndexDevelopment(idIndex);
    {
        TEcoStepLookupScope scope;
        EXPECT_NEAR(calc(EncodeDate(2025, 3, 1), 14, units), 6 * 1.14, 1e-12);
    }
    Pid->SetInvestModuleSelected(false);
    Pid->SetOperationModuleSelected(true);
    {
        TEcoStepLookupScope scope;
        EXPECT_EQ(calc(EncodeDate(2025, 3, 1), 14, units), 6);
    }
}

TEST_F(EcoPayments, MonthlySumsOverGroupsAndTheCalculationsMonths)
{
    Pay(*Revenues, "A", "2", 3);
    TKVSubData& g = SubGroup(*Revenues, "G");
    Pay(g, "B", "4", 1);
    TEconomyDataCalc& eco = Eco();
    eco.InitializeResultArrays(EcoMonthsInCalculation());
    BuildPairs(eco);
    for (TKXArtExpression* x : Amounts) x->SetecoCalcType(ectEconomy);
    auto* group = static_cast<TEconomyData*>(g.BaseData());
    ASSERT_EQ(group->MyChildren.size(), 1u);
    double sum = 0, units = -1;
    group->MonthlyPayment(Prices, Amounts, cptIncome, sum, units);
    EXPECT_EQ(sum, 4);
    EXPECT_EQ(units, -1);  // a group leaves the unit count alone
    auto* revenues = static_cast<TEconomyData*>(Revenues->BaseData());
    revenues->MonthlyPaymentInit(EcoMonthsInCalculation());
    sum = 0;
    revenues->MonthlyPayment(Prices, Amounts, cptIncome, sum, units);
    EXPECT_EQ(sum, 6 + 4);
    // A month beyond the calculation adds nothing.
    for (TKXArtExpression* x : Prices) x->SetMndx(EcoMonthsInCalculation() + 1);
    sum = 0;
    revenues->MonthlyPayment(Prices, Amounts, cptIncome, sum, units);
    EXPECT_EQ(sum, 0);
}

TEST_F(EcoPayments, RelevanceFilterByKindOfEvaluation)
{
    struct FilterCase {
        const char* Formula;
        TEcoCalcType Kind;
        bool Skipped;
    };
    const FilterCase cases[] = {
        {"TURNONS(1)*2", ectStartCost, false},
        {"HoursOfOperation(1)", ectStartCost, true},
        {"Turnons(1)", ectSolverStartCosts, false},
        {"Turnoffs(1)", ectStopCost, false},
        {"Turnons(1)", ectStopCost, true},
        {"5", ectNPO, true},
        {"5*Input(1;2)", ectNPO, false},
        {"Import(3)", ectImported, false},
        {"Export(3)", ectImported, true},
        {"Export(3;4)", ectExported, false},
        {"Transmission(1;2;3)", ectSolverTransmissionCost, false},
        {"HoursOfOperation(1)", ectSolverOperHoursCosts, false},
        {"MarktWert(1;2;3;4)", ectSolverPWExportCosts, false},
        {"PrivateWire_Imported(1;2)", ectSolverPWImportCosts, false},
        {"PrivateWire_Imported(1;2)", ectSolverPWUseOwnProductionCosts, true},
        {"LoadChange(1)", ectSolverLoadChange, false},
        {"Rejection(100;0)*2", ectSolverRejectionCosts, false},
        {"Demand(100)", ectSolverRejectionCosts, true},
        {"ExportPeak(3;999)", ectPeakExported, false},
        {"ExportPeak(3;999)", ectPeakImported, true},
        {"5", ectEconomy, false},
        {"5", ectKeyFigures, false},
    };
    TEconomyData& p = Pay(*Revenues, "P", "1", 2);
    TEconomyDataCalc& eco = Eco();
    for (const FilterCase& c : cases) {
        p.SetPaymentSelectFormular(QString::fromLatin1(c.Formula));
        BuildPairs(eco);
        EXPECT_EQ(eco.SetCalcTypePaymentFunctions(c.Kind, Prices, Amounts, 3), !c.Skipped) << c.Formula;
        EXPECT_EQ(Amounts[0]->NoEvaluation(), c.Skipped) << c.Formula << " kind " << int(c.Kind);
        EXPECT_EQ(Prices[0]->NoEvaluation(), c.Skipped) << c.Formula;
        EXPECT_EQ(Amounts[0]->Mndx(), 3);
        EXPECT_EQ(Prices[0]->ecoCalcType(), c.Kind);
    }
    // Out of the operation strategy: skipped in the strategy kinds.
    p.SetPaymentSelectFormular(QStringLiteral("5*Input(1;2)"));
    p.SetIncludeInOperStrategy(false);
    BuildPairs(eco);
    EXPECT_FALSE(eco.SetCalcTypePaymentFunctions(ectNPO, Prices, Amounts, 0));
    p.SetIncludeInOperStrategy(true);

    // A price of 0 (a fixed 0, or a price series "0") pays nothing, whatever the kind.
    p.SetAmount(0);
    BuildPairs(eco);
    EXPECT_FALSE(eco.SetCalcTypePaymentFunctions(ectEconomy, Prices, Amounts, 0));
    EXPECT_TRUE(Amounts[0]->NoEvaluation());
    p.SetAmount(2);
    p.SetPriceAsTS(true);
    p.SetPriceAsTSString(QStringLiteral("0"));
    BuildPairs(eco);
    EXPECT_FALSE(eco.SetCalcTypePaymentFunctions(ectStartCost, Prices, Amounts, 0));
}

TEST_F(EcoPayments, DifferenceRuleKeepsOnlyWhatReactsToTheEvent)
{
    FakeEcoFuels fuels;
    FakeEcoUnits units;
    units.Ids = {7, 8};
    InstallEcoFakes(&fuels, &units, nullptr);
    // A revenue that does not react, and an expenditure of 50 per start of unit 7 on
    // top of a fixed part.
    Pay(*Revenues, "Sale", "10", 1);
    Pay(*Operation, "Start fee", "2+Turnons(7)", 50);
    TEconomyDataCalc& eco = Eco();
    BuildPairs(eco);
    const TDateTime t = EncodeDate(2024, 2, 1);
    ASSERT_TRUE(eco.SetCalcTypePaymentFunctions(ectSolverStartCosts, Prices, Amounts, 1));
    EXPECT_DOUBLE_EQ(eco.CalcSolverStartCosts(t, 7, Prices, Amounts), 50);
    EXPECT_EQ(Amounts[1]->ProdUnitID(), 7u);
    EXPECT_EQ(Amounts[1]->NPCProdUnitNdx(), 0);
    // The kinds are restored after the rule.
    EXPECT_EQ(Prices[0]->ecoCalcType(), ectSolverStartCosts);
    EXPECT_EQ(Amounts[1]->ecoCalcType(), ectSolverStartCosts);
    // Another unit's start costs nothing.
    EXPECT_EQ(eco.CalcSolverStartCosts(t, 8, Prices, Amounts), 0);
    // No payment reacts: exactly 0.
    ASSERT_TRUE(eco.SetCalcTypePaymentFunctions(ectNone, Prices, Amounts, 1));
    EXPECT_EQ(eco.CalcCosts(Prices, Amounts), 0);
    EXPECT_EQ(eco.CalcCosts({}, {}), 0);

    // The list rule: revenues positive, expenditures negative, no kind changed.
    eco.SetCalcTypePaymentFunctions(ectEconomy, Prices, Amounts, 1);
    eco.GetPayment(0, true);
    eco.GetPayment(1, true);
    EXPECT_DOUBLE_EQ(eco.CalcSetOfPayments(Prices, Amounts), 10 - 50 * 2);

    // Arrays of different lengths: a range error, not a result.
    std::vector<TKXArtExpression*> shortPrices{Prices[0]};
    EXPECT_THROW(eco.CalcCosts(shortPrices, Amounts), ERangeError);
}

// The solver prices a unit with every payment whose "Input"/"Output" call lists it,
// wherever it stands in the list; a name that only begins like the unit's is another.
TEST_F(EcoPayments, SolverPricesEveryUnitOfACallsList)
{
    FakeEcoFuels fuels;
    FakeEcoUnits units;
    units.Ids = {7, 8};
    // The formulas name the units by their ids, so the names are those ids' texts.
    TEnergyPlant chp, boiler;
    chp.SetDataName(QStringLiteral("7"));
    boiler.SetDataName(QStringLiteral("8"));
    units.Items = {&chp, &boiler};
    InstallEcoFakes(&fuels, &units, nullptr);
    TEconomyData& p = Pay(*Operation, "Gas purchase", "1", 35);
    TEconomyDataCalc& eco = Eco();
    struct TCase {
        const char* Formula;
        uint32_t Unit;
        TSolverEnergyType Side;
        bool Priced;
    };
    const TCase cases[] = {
        {"Input(7;8;20)", 7, tetIn, true},
        {"Input(7;8;20)", 8, tetIn, true},
        {"Input(7 ; 8;20)", 8, tetIn, true},
        {"Input(7;8;20)", 8, tetOut, false},
        {"Output(8;100)+Input(7;20)", 8, tetIn, false},
        {"Input(88;20)", 8, tetIn, false},
        {"Output(7;8;100)", 8, tetOut, true},
    };
    for (const TCase& c : cases) {
        p.SetPaymentSelectFormular(QString::fromLatin1(c.Formula));
        BuildPairs(eco);
        Amounts[0]->SetProdUnitID(c.Unit);
        Amounts[0]->SetEnergytype(c.Side);
        eco.SetCalcTypePaymentFunctions(ectSolver, Prices, Amounts, 0);
        EXPECT_EQ(Amounts[0]->NoEvaluation(), !c.Priced) << c.Formula << " unit " << c.Unit;
    }
}

TEST_F(EcoPayments, MismatchedUnitIndexIsLoggedNotShown)
{
    FakeEcoUnits units;
    units.Ids = {7};
    InstallEcoFakes(nullptr, &units, nullptr);
    QStringList log;
    EconomyServices().CalculationMessage = [&log](const QString& Text) { log << Text; };
    TEconomyData& p = Pay(*Operation, "Fee", "Turnons(7)", 5);
    TEconomyDataCalc& eco = Eco();
    TKXArtExpression price, amount;
    eco.CreateVariableListPayment(amount);
    amount.Compile(p.PaymentSelectFormular());
    amount.SetecoCalcType(ectSolverStartCosts);
    amount.SetProdUnitID(7);
    amount.SetNPCProdUnitNdx(3);  // not the index of unit 7
    double total = 0, n = 0;
    p.CalcAmount(price, amount, total, n, true);
    p.CalcAmount(price, amount, total, n, true);
    ASSERT_EQ(log.size(), 1);  // once per item, not at every step
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Error: Fee"))) << log[0].toStdString();
}

}  // namespace kx::test
