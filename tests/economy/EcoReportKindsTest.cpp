// The copy tables of the economy reports' bodies for every report kind on one project:
// heat sales, a fuel bill paid a month late, a plant and a loan with a fee, in two
// alternatives (the second sells more and builds a larger plant); and the difference
// present value and pay-back of the second alternative against the first.
#include "economy/EcoAlternativeCompare.h"
#include "economy/EcoMergedTree.h"
#include "economy/EcoPaymentSections.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportSections.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyFinancingData.h"
#include "economy/KVBaseReportEcoForm.h"
#include "foundation/ReportClipBoardData.h"
#include "tests/economy/EconomyFixture.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"

#include <cmath>

namespace kx::test {
namespace {

// Builds the same small economy twice, as a reference project and as a second alternative, and
// compares the copy text of the report rows with literal tables. SetUp fills both projects through
// BuildAlternative and leaves the reference current, though Main and the node pointers then stay
// on the second. The report kind and the years travel through the shared EcoReportState, so a test
// sets the kind before it builds rows, and the state is reset around each test. Rows are gathered
// in a TEcoReportList, either by the section functions or from a merged tree, and KindsCopy turns
// them into text. The derived fixture adds a CHP unit with hand-set costs for the
// net-production-cost columns.
class EcoReportKinds : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        EcoBase->SetCurrency(QStringLiteral("EUR"));
        // The state outlives a single test, so it starts from its defaults here before the years
        // are set.
        EcoReportState() = TEcoReportState{};
        EcoReportState().FirstYear = 2024;
        // LastYear is one past the last column: 2024 to 2027 gives the three report years 2024,
        // 2025 and 2026, which match the 36 monthly values of the payments.
        EcoReportState().LastYear = 2027;
        // Keeps hold of the fixture's own project, because Main is pointed at the second one
        // below.
        Reference = Main;
        BuildAlternative(1000, 12000);
        Second = &KVMainList().Add();
        SetCurrentKVMain(Second);
        // BuildAlternative works through Main and the node members, so they all have to point into
        // the second project before its second call. Left unchanged, they would put the second
        // alternative's payments into the reference.
        Main = Second;
        AddRoot("TProjectID", 100);
        auto& eco = AddRoot("TecoExtCondBaseData", 800);
        EcoBase = static_cast<TecoExtCondBaseData*>(eco.BaseData());
        EcoBase->SetCurrency(QStringLiteral("EUR"));
        Revenues = AddPaymentGroup(eco, "Revenues");
        Operation = AddPaymentGroup(eco, "Operation expenditures");
        InvestmentsNode = &AddChild(eco, "TKVBaseData", "Investments");
        FinanceNode = &AddChild(eco, "TEcoFinanceBaseData", "Financing");
        TaxNode = &AddChild(eco, "TKVBaseData", "Taxation");
        // BuildAlternative looks up root 750 by its id and dereferences the result at once, so
        // this root has to exist before the call.
        auto& env = AddRoot("TEnvironmentdata", 750);
        static_cast<TEconomyData*>(env.BaseData())->SetPaymentType(ptEnvironmentGroup);
        MethodsNode = &AddChild(env, "TEnvirMethodsBaseData", "CO2 and PEF intensity calculation");
        BuildAlternative(1200, 18000);
        // The tests start with the reference as current project. Main, Revenues, Operation and the
        // other node members still point into the second alternative, which matters to a test that
        // adds data.
        SetCurrentKVMain(Reference);
    }
    void TearDown() override
    {
        // Puts the report state back to its defaults before the base class clears up, so that no
        // kind or year range reaches the next test.
        EcoReportState() = TEcoReportState{};
        EconomyFixture::TearDown();
    }
    // The same ids in both alternatives, as a copied alternative keeps them.
    void BuildAlternative(double Sales, double Plant)
    {
        Revenues->BaseData()->SetUniqueID(1);
        Operation->BaseData()->SetUniqueID(2);
        AddPayment(*Revenues, QStringLiteral("Heat sales"), std::vector<double>(36, Sales)).SetUniqueID(11);
        TEconomyData& fuel = AddPayment(*Operation, QStringLiteral("Fuel"), std::vector<double>(36, 400), {},
                                        std::vector<double>(36, 400));
        fuel.SetUniqueID(21);
        // The delay of one month is what gives the fuel a row in the balance kinds 5 and 6; the
        // sales, which have no delay, have none there.
        fuel.SetPaymentDelayed(1);
        TInvestmentData& inv = AddInvestment(QStringLiteral("Plant"));
        inv.SetUniqueID(31);
        // One dated amount, so the plant shows up in full in January and in the 2024 column, and
        // as 0 in the later months and years.
        inv.Investment().InsertTimeValue(EncodeDate(2024, 1, 1), Plant);
        inv.SetDepreciationType(dtLinear);
        inv.SetDepreciationPeriodYears(4);
        auto& loan = *static_cast<TFinancingData*>(AddChild(*FinanceNode, "TFinancingData", "Bank loan").BaseData());
        loan.SetUniqueID(41);
        loan.Initialize(0);
        loan.SetLoanType(ltNominalLoan);
        loan.SetAmortization(atAnnuity);
        loan.Disbursement().InsertTimeValue(EncodeDate(2024, 1, 1), 10000);
        // Two yearly instalments at 6 % make an annuity of 10000 * 0.06 / (1 - 1.06^-2) = 5,454.
        // The first year's interest is 600, so 4,854 is repaid and 5,146 remains, whose interest
        // is 309. The third year has neither debt service nor interest, hence the 0 in the last
        // column.
        loan.SetLoanPeriodYears(2);
        loan.SetPaymentsprYear(1);
        loan.SetAnnualInterest(6);
        loan.Fee().Add().SetAmount(100);
        // The boiler's CO2, booked in kg and reported in tonnes, and the heat's CO2
        // intensity; the second alternative burns more and adds a primary-energy factor.
        const bool second = Sales > 1000;
        auto& env = *Main->SubDataById(750);
        env.BaseData()->SetUniqueID(5);
        auto& co2 = *static_cast<TEnvironmentdata*>(AddChild(env, "TEnvironmentdata", "CO2").BaseData());
        co2.SetUniqueID(51);
        co2.SetPaymentType(ptEnvironmentGroup);
        // Input in kg and output in tonnes makes the reports convert: 2000 kg a month is printed
        // as 2, and as 24 for a year.
        co2.SetDefEmisUnitInput(mKg);
        co2.SetDefEmisUnitOutput(mTon);
        auto& gas = *static_cast<TEnvironmentdata*>(
            AddChild(*Main->GetSubData(&co2), "TEnvironmentdata", "Gas boiler").BaseData());
        gas.SetUniqueID(52);
        gas.SetPaymentType(ptEnvironment);
        gas.SetPricePerUnitFlag(false);
        KindsFill(gas.MEnviron(), second ? 3000 : 2000);
        KindsFill(gas.MEnvironVol(), second ? 15 : 10);
        TEnvirMethodsData& carnot = AddMethod(QStringLiteral("Heat CO2"));
        carnot.SetUniqueID(61);
        carnot.SetEnvirMethod(enmCo2Credit);
        // The monthly and the annual value differ slightly on purpose of telling them apart. In
        // the second alternative 210.6 would print as 211 and 210.4 prints as 210, so the 210 in
        // the yearly comparison shows that the annual value was taken. In the reference both 222.2
        // and 222.4 print as 222.
        KindsFill(carnot.MKeyValue(), second ? 210.6 : 222.2);
        KindsFill(carnot.AKeyValue(), second ? 210.4 : 222.4, 3);
        if (second) {
            TEnvirMethodsData& pef = AddMethod(QStringLiteral("Heat PEF"));
            pef.SetUniqueID(62);
            pef.SetEnvirMethod(enmPEFreference);
            KindsFill(pef.MKeyValue(), 1.127);
            // Three entries, one per report year, against the 36 monthly ones of MKeyValue.
            KindsFill(pef.AKeyValue(), 1.127, 3);
        }
        // Comes last, when the payments, the loan and the emissions of this alternative are in
        // place.
        Eco();
    }
    // Sets the length first, so that the fill covers exactly Count elements: 36 months by default,
    // 3 for a series of annual values.
    static void KindsFill(TDoubleAr& A, double Value, int32_t Count = 36)
    {
        A.SetCount(Count);
        A.Fill(Value);
    }
    // Takes the kind from the shared state, not from an argument, so the state must still hold the
    // kind the rows were built for. Cells are separated by semicolons and rows by line breaks,
    // which is why the expected tables show empty cells as runs of semicolons.
    static QString KindsCopy(const TEcoReportList& List)
    {
        TReportClipBoardData clip;
        clip.delim = QLatin1Char(';');
        AddReportLinesToClipBoard(List, EcoReportState().ReportKind, clip);
        return clip.Lines().join(QLatin1Char('\n'));
    }
    // The body a report window builds for one alternative: its payment sections, then
    // the investments, the debt service and the financial expenditures.
    QString Body(uint8_t Kind, int32_t Year)
    {
        // The row functions get no kind as an argument and read it from the state, so it has to be
        // set before the first of them is called.
        EcoReportState().ReportKind = Kind;
        TEcoReportList list;
        std::vector<double> cols;
        bool rows = false;
        // The sections go into one list in the order of the calls, and that order is the order of
        // the expected text. Each call gets the same cols vector; its contents are not looked at
        // here.
        AddRevenueRows(cols, Year, QStringLiteral("Revenues"), list);
        AddOperationExpenditureRows(cols, Year, QStringLiteral("Operation expenditures"), list);
        AddInvestmentRows(cols, list, Year, rows);
        AddDebtServiceRows(cols, list, Year, rows);
        AddFinancialExpenditureRows(cols, list, Year, rows);
        return KindsCopy(list);
    }
    // Plain pointers to the two projects of the fixture, the first alternative and the one added
    // to KVMainList.
    TKVMain* Reference = nullptr;
    TKVMain* Second = nullptr;
};

TEST_F(EcoReportKinds, BodiesOfTheSingleAlternativeReports)
{
    // Year is a zero-based index, not a calendar year: kind 2 with year 1 shows 2025, where the
    // plant is 0 and the interest 309. Kind 0 prints the total of the year and then its twelve
    // months, such as 12,000 and twelve times 1,000. Kinds 3 and 8 print one column for each of
    // the three years, and kind 6 puts a further column of 0 before them.
    const struct {
        uint8_t Kind;
        int32_t Year;
        const char* Expected;
    } cases[] = {
        {0, 0,
         ";Revenues;;\n"
         ";  Heat sales;12,000;1,000;1,000;1,000;1,000;1,000;1,000;1,000;1,000;1,000;1,000;1,000;1,000;\n"
         ";Operation expenditures;;\n"
         ";  Fuel;4,800;400;400;400;400;400;400;400;400;400;400;400;400;\n"
         ";Investments;;\n"
         "; Plant;12,000;12,000;0;0;0;0;0;0;0;0;0;0;0;\n"
         ";Debt service;;\n"
         "; Bank loan;5,454;0;0;0;0;0;0;0;0;0;0;0;5,454;\n"
         "Financial Expenditures;\n"
         ";, interest and fee's;;\n"
         "; Bank loan;600;0;0;0;0;0;0;0;0;0;0;0;600;\n"
         "; Interest on Cash Account;"},
        {2, 1,
         "Revenues;\n"
         "  Heat sales;0.0;;at;0.0;=;12,000;;\n"
         "Operation expenditures;\n"
         "  Fuel;0.0;;at;0.0;=;4,800;;\n"
         "Investments;\n"
         " Plant;;;;;;0;;\n"
         "Debt service;\n"
         " Bank loan;;;;;;5,454;;\n"
         "Financial Expenditures;\n"
         ", interest and fee's;\n"
         " Bank loan;;;;;;309;;\n"
         " Interest on Cash Account;"},
        {3, 0,
         ";Revenues;;\n"
         ";  Heat sales;12,000;12,000;12,000;\n"
         ";Operation expenditures;;\n"
         ";  Fuel;4,800;4,800;4,800;\n"
         ";Investments;;\n"
         "; Plant;12,000;0;0;\n"
         ";Debt service;;\n"
         "; Bank loan;5,454;5,454;0;\n"
         "Financial Expenditures;\n"
         ";, interest and fee's;;\n"
         "; Bank loan;600;309;0;\n"
         "; Interest on Cash Account;0;0;0;"},
        {4, 0,
         "Revenues;\n"
         "  Heat sales;0.0;;at;0.0;=;12,000;;\n"
         "Operation expenditures;\n"
         "  Fuel;0.0;;at;0.0;=;4,800;;\n"
         "Investments;\n"
         " Plant;;;;;;12,000;;\n"
         "Debt service;\n"
         " Bank loan;;;;;;5,454;;\n"
         "Financial Expenditures;\n"
         ", interest and fee's;\n"
         " Bank loan;;;;;;600;;\n"
         " Interest on Cash Account;;;;;;0;; ;"},
        // Only the fuel is paid late: the balance has no revenue section.
        {5, 0,
         "Operation expenditures;\n"
         "  Fuel;;;;;;4,800;\n"
         "Investments;\n"
         " Plant;;;;;;12,000;\n"
         "Debt service;\n"
         " Bank loan;;;;;;5,454;\n"
         "Financial Expenditures;\n"
         ", interest and fee's;\n"
         " Bank loan;;;;;;600;\n"
         " Interest on Cash Account;"},
        {8, 0,
         ";Revenues;;\n"
         ";  Heat sales;12,000;12,000;12,000;\n"
         ";Operation expenditures;;\n"
         ";  Fuel;4,800;4,800;4,800;\n"
         ";Investments;;\n"
         "; Plant;12,000;0;0;\n"
         ";Debt service;;\n"
         "; Bank loan;5,454;5,454;0;\n"
         "Financial Expenditures;\n"
         ";, interest and fee's;;\n"
         "; Bank loan;600;309;0;\n"
         "; Interest on Cash Account;"},
        {6, 0,
         ";Operation expenditures;;\n"
         ";  Fuel;0;4,800;4,800;4,800;\n"
         ";Investments;;\n"
         "; Plant;0;12,000;0;0;\n"
         ";Debt service;;\n"
         "; Bank loan;0;5,454;5,454;0;\n"
         "Financial Expenditures;\n"
         ";, interest and fee's;;\n"
         "; Bank loan;0;600;309;0;\n"
         "; Interest on Cash Account;"},
    };
    // The kind is cast to int for the message because a uint8_t would be streamed as a character.
    // EXPECT lets the loop go on, so one run reports each kind that differs.
    for (const auto& c : cases) EXPECT_EQ(Body(c.Kind, c.Year), QString::fromUtf8(c.Expected)) << int(c.Kind);
}

TEST_F(EcoReportKinds, CashFlowComparisonOfTheTwoAlternatives)
{
    // Set before the trees are merged and printed, as the section functions and the copy read the
    // kind from the state.
    EcoReportState().ReportKind = 16;
    TEcoMergedTree tree;
    TEcoReportList list;
    // Merging brings the payments of both alternatives into one tree, so "Heat sales" becomes a
    // single row with one amount per alternative: 12 * 1000 = 12,000 and 12 * 1200 = 14,400.
    tree.MergeTrees(metRevenues);
    // The 0 is the index of the first year. The format prints no decimals and separates thousands,
    // so 14400 appears as 14,400.
    tree.PrintTree(list, metRevenues, 0, QStringLiteral("%.0n"));
    // One tree object serves both sections and is emptied in between, so that the expenditure
    // section starts without the revenues.
    tree.Clear();
    tree.MergeTrees(metOperExp);
    tree.PrintTree(list, metOperExp, 0, QStringLiteral("%.0n"));
    std::vector<double> cols;
    bool rows = false;
    AddInvestmentRows(cols, list, 0, rows);
    // In this kind the vector holds one value per alternative, reference first, and not one per
    // year or month.
    EXPECT_EQ(cols, (std::vector<double>{12000, 18000}));
    EXPECT_EQ(KindsCopy(list), QStringLiteral("Revenues;;\n"
                                              "Heat sales;12,000;14,400;\n"
                                              "Revenues Total;12,000;14,400;\n"
                                              "Operating Expenditures;;\n"
                                              "Fuel;4,800;4,800;\n"
                                              "Operation expenditures Total;4,800;4,800;\n"
                                              "Investments;;\n"
                                              " Plant;12,000;18,000;"));
}

TEST_F(EcoReportKinds, DifferencePresentValueAndPayBackOfTheSecondAlternative)
{
    // The second alternative: 200 more sales a month, 6000 more investment at the start.
    // At a calculation rate of 0 its present value is the sum of the differences.
    const std::vector<double> npv = GetPresentValueAr(TPresentValueFlags{pvfAll});
    // There is one entry for two alternatives, since the reference is what the other is measured
    // against. ASSERT stops the test here, because the next line reads element 0.
    ASSERT_EQ(npv.size(), 1u);
    // 36 months of 200 more sales are 7200, less the 6000 of extra investment, which leaves 1200.
    // The fuel and the loan are equal in both alternatives and drop out.
    EXPECT_NEAR(npv[0], 36 * 200 - 6000, 1e-6);
    // Each inner vector is a running total by month. Element n holds (n + 1) * 200 - 6000, so the
    // series starts at -5800.
    const std::vector<std::vector<double>> payBack = GetPayBackValueAr(false);
    ASSERT_EQ(payBack.size(), 1u);
    ASSERT_EQ(payBack[0].size(), 36u);
    EXPECT_NEAR(payBack[0][0], 200 - 6000, 1e-6);
    // Paid back after 30 months.
    EXPECT_LT(payBack[0][28], 0);
    EXPECT_NEAR(payBack[0][29], 0, 1e-6);
    EXPECT_GT(payBack[0][30], 0);
}

TEST_F(EcoReportKinds, TheBaseWindowGathersEveryAlternative)
{
    for (TKVMain* m : {Reference, Second}) {
        SetCurrentKVMain(m);
        // Empties the annual results of both projects, so the sizes checked below can only come
        // from the form's own data gathering.
        GetEconomyDataCalc()->FRepAnnual().clear();
    }
    SetCurrentKVMain(Second);
    TKVBaseReportEcoForm form;
    form.GetData(false, false);
    // Gathering covers both projects, yet the project that was current before the call has to be
    // current after it.
    EXPECT_EQ(CurrentKVMain(), Second);
    EXPECT_TRUE(form.GetDataErrors.isEmpty());
    for (TKVMain* m : {Reference, Second}) {
        SetCurrentKVMain(m);
        // GetEconomyDataCalc follows the current project, so the loop switches projects to look at
        // each one's results.
        EXPECT_EQ(GetEconomyDataCalc()->RepAnnual().size(), 3u + 2u);  // opening, 3 years, after
    }
    EXPECT_TRUE(form.AnyInvestments());
    // No entry was made under the taxation node in either alternative, while each of them has a
    // plant.
    EXPECT_FALSE(form.AnyTaxations());
}

TEST_F(EcoReportKinds, EnvironmentReportsOfOneAlternative)
{
    // The 24 is twelve months of 2000 kg, converted to tonnes. The intensity is not summed over
    // the months as the emissions are: kind 18 leaves its year-total cell empty and repeats 222
    // for each month.
    const struct {
        uint8_t Kind;
        int32_t Year;
        const char* Expected;
    } cases[] = {
        // The summary: one column per report year, the emissions in their group's unit.
        {9, 0,
         ";;[tonne];[tonne];[tonne];\n"
         ";   Gas boiler;24;24;24;\n"
         "; CO2 Total;24;24;24;\n"
         "\n"
         "CO2 [kg/MWh] and PEF [-] factors;\n"
         "\n"
         ";Heat CO2;222;222;222;"},
        // The second year's months after the year total.
        {18, 1,
         ";CO2;[tonne];[tonne];[tonne];[tonne];[tonne];[tonne];[tonne];[tonne];[tonne];[tonne];[tonne];[tonne];"
         "[tonne];\n"
         ";   Gas boiler;24;2;2;2;2;2;2;2;2;2;2;2;2;\n"
         "; CO2 Total;24;2;2;2;2;2;2;2;2;2;2;2;2;\n"
         "\n"
         "CO2 [kg/MWh] and PEF [-] factors;\n"
         "\n"
         ";Heat CO2;;222;222;222;222;222;222;222;222;222;222;222;222;"},
        // The annual report: item values and the method's value in the value column, the
        // group total in the total column, each under its unit.
        {20, 2,
         "CO2;;;;;;[tonne];;[tonne];\n"
         "   Gas boiler;;;;;;24;;\n"
         " CO2 Total;;;;;;;;24;\n"
         "\n"
         "CO2 [kg/MWh] and PEF [-] factors;\n"
         "\n"
         "Heat CO2;;;;;;222;"},
    };
    for (const auto& c : cases) {
        EcoReportState().ReportKind = c.Kind;
        EcoReportState().ValueFactor = 1;
        // The list is new for each kind; a shared one would carry the rows of the earlier kinds
        // into the next comparison.
        TEcoReportList list;
        std::vector<double> cols;
        AddEnvironmentFactorRows(cols, c.Year, list);
        EXPECT_EQ(KindsCopy(list), QString::fromUtf8(c.Expected)) << int(c.Kind);
    }
}

TEST_F(EcoReportKinds, IncomeStatementAndEnvironmentComparisons)
{
    EcoReportState().ReportKind = 15;
    TEcoMergedTree tree;
    TEcoReportList income;
    tree.MergeTrees(metRevenues);
    tree.PrintTree(income, metRevenues, 0, QStringLiteral("%.0n"));
    tree.Clear();
    tree.MergeTrees(metOperExp);
    tree.PrintTree(income, metOperExp, 0, QStringLiteral("%.0n"));
    std::vector<double> cols;
    bool rows = false;
    AddFinancialExpenditureRows(cols, income, 0, rows);
    // Both alternatives have the same loan, so the first year's interest of 6 % on 10000 appears
    // once for each of them.
    EXPECT_EQ(cols, (std::vector<double>{600, 600}));
    // The interest rows, too, have one column per alternative.
    EXPECT_EQ(KindsCopy(income), QStringLiteral("Revenues;;\n"
                                                "Heat sales;12,000;14,400;\n"
                                                "Revenues Total;12,000;14,400;\n"
                                                "Operating Expenditures;;\n"
                                                "Fuel;4,800;4,800;\n"
                                                "Operation expenditures Total;4,800;4,800;\n"
                                                "Financial Expenditures;\n"
                                                ", interest and fee's;;\n"
                                                " Bank loan;600;600;\n"
                                                " Interest on Cash Account;0;0;"));

    // The second half of the test goes on with the same tree under another kind, so both the kind
    // and the tree are reset before the merge.
    EcoReportState().ReportKind = 17;
    TEcoReportList env;
    tree.Clear();
    tree.MergeTrees(metEnvironment);
    // Index 1 is the second year. The second alternative emits 12 * 3000 kg = 36 tonnes against 24
    // in the reference.
    tree.PrintTree(env, metEnvironment, 1, QStringLiteral("%.0n"));
    tree.Clear();
    tree.MergeTrees(metEnvironmentMethod);
    QString fmt = QStringLiteral("%.0n");
    // Writes below the emissions in the same list. "Heat PEF" prints 1.127 as 1.13 although the
    // format passed in asks for no decimals, so the number of decimals depends on the kind of
    // method.
    tree.PrintTreeEnvirMethod(env, 1, fmt);
    // The second year's emissions in tonnes; the method that only the second alternative
    // has shows 0 in the first, a primary-energy factor with two decimals.
    EXPECT_EQ(KindsCopy(env), QStringLiteral("Environment, summary;;\n"
                                             "CO2;[tonne];[tonne];\n"
                                             "Gas boiler;24;36;\n"
                                             "CO2 Total;24;36;\n"
                                             "Heat CO2;222;210;\n"
                                             "Heat PEF;0;1.13;"));
}

// The net-production-cost strategy of a unit: each payment's cost at the unit's balance
// prices, as the last net-production-cost pass left them in the unit.
class EcoReportNpc : public EcoReportKinds {
protected:
    // SetUp below creates a TEnergyPlant node and the test asks for the energy plant calculation,
    // so their classes and the calculation object have to be registered as well.
    void RegisterFurtherCalculationObjects() override
    {
        RegisterPowerCurveClasses();
        RegisterEnergyPlantClasses();
        RegisterEnergyPlantCalc();
    }
    void SetUp() override
    {
        EcoReportKinds::SetUp();
        // The base SetUp left Main on the second alternative while the reference is current.
        // ReferencePayment combines Main with the calculation of the current project, so the two
        // must be the same project.
        Main = Reference;
        auto& units = AddRoot("TKVBaseData", ridEnergyPlantCalc);
        auto& chp = *static_cast<TEnergyPlant*>(AddChild(units, "TEnergyPlant", QStringLiteral("CHP")).BaseData());
        chp.Initialize(0);
        chp.State0()->SetProductionUnitType(puCHP);
        // Runs once the plant is in the tree, and before the economy's cache is rebuilt, so that
        // the rebuild works on a project that already contains the unit.
        Main->RootDataRegister().UpdateInternalData(0, 0);
        Chp = &chp;
        GetEconomyDataCalc()->ClearAndUpdateCalcCache();
        // The amount is the price the sales row divides by: a cost of -30 at a price of 30 gives
        // the quantity -1.00.
        ReferencePayment(true).SetAmount(30);
        for (bool revenue : {true, false}) {
            ReferencePayment(revenue).SetPaymentConcernType(pctUserDefined);
            ReferencePayment(revenue).SetUserdefinedUnit(QStringLiteral("MWh"));
        }
        // Heat sales (payment 0) earn the same at both prices, the fuel (payment 1)
        // costs more at the higher one.
        chp.BalPriceAr = {{QStringLiteral("Boiler/CHP"), 40, QStringLiteral("Boiler"), QStringLiteral("CHP")},
                          {QStringLiteral("Peak/CHP"), 60, QStringLiteral("Peak"), QStringLiteral("CHP")}};
        // The outer index is the balance price and the inner one the payment: element [1][1] = 25
        // is the fuel at the second price. Revenues are negative costs, hence -30 for the sales.
        // The values are set by hand, so the expected columns do not depend on a calculation pass.
        chp.PUNPCArray = {{-30, 20}, {-30, 25}};
        EcoReportState().ReportKind = 11;
        // Index 0 has to be the CHP unit added above; the test checks this before it reads any
        // row.
        EcoReportState().NpcUnitIndex = 0;
    }
    // Besides returning the text, it checks the numeric columns after each section. The vector is
    // expected to hold only the section just added: {-30, -30} becomes {20, 25}, not the sum of
    // the two.
    QString NpcBody()
    {
        TEcoReportList list;
        std::vector<double> cols;
        AddRevenueRows(cols, 0, QStringLiteral("Revenues"), list);
        EXPECT_EQ(cols, (std::vector<double>{-30, -30}));
        AddOperationExpenditureRows(cols, 0, QStringLiteral("Operation expenditures"), list);
        EXPECT_EQ(cols, (std::vector<double>{20, 25}));
        return KindsCopy(list);
    }
    // The first payment of the reference's revenues or operation expenditures.
    TEconomyData& ReferencePayment(bool Revenue)
    {
        const TEconomyDataCalc* eco = GetEconomyDataCalc();
        TKVSubData* group = Main->GetSubData(Revenue ? eco->RevenuesRoot() : eco->OperationRoot());
        // Takes the first child, which works because BuildAlternative adds a single payment to
        // each of the two groups. The static_cast is not checked at run time.
        return *static_cast<TEconomyData*>(group->SubData().Items(0).BaseData());
    }
    TEnergyPlant* Chp = nullptr;
};

TEST_F(EcoReportNpc, OneColumnPerBalancePrice)
{
    ASSERT_EQ(GetEnergyPlantCalc()->GetProdUnit(0), Chp);
    // The sales' price is their amount, -30 a unit of it at either price; the fuel's cost
    // differs between the prices: "Bal. Price", and the quantity per the first price.
    EXPECT_EQ(NpcBody(), QStringLiteral(";Revenues;;\n"
                                        ";  Heat sales;-1.00;EUR/MWh at;30.00 =;-30.00;-30.00;\n"
                                        ";Operation expenditures;;\n"
                                        ";  Fuel;0.50;EUR/MWh at;Bal. Price =;20.00;25.00;"));
    // A unit priced on another market shows no quantity, unit or price.
    Chp->SetElectricityMarketID(700);
    EXPECT_EQ(NpcBody(), QStringLiteral(";Revenues;;\n"
                                        ";  Heat sales;;;;-30.00;-30.00;\n"
                                        ";Operation expenditures;;\n"
                                        ";  Fuel;;;;20.00;25.00;"));
    // A payment outside the operation strategy adds nothing.
    ReferencePayment(false).SetIncludeInOperStrategy(false);
    TEcoReportList list;
    std::vector<double> cols;
    AddOperationExpenditureRows(cols, 0, QStringLiteral("Operation expenditures"), list);
    // The vector still has one element per balance price, each 0, so a caller can add it up
    // without checking its length.
    EXPECT_EQ(cols, (std::vector<double>{0, 0}));
}

}  // namespace
}  // namespace kx::test
