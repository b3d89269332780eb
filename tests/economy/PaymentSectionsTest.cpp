// The payment-tree sections of the economy and environment reports: which rows each
// report kind shows, the sums that hidden and unpaid items still give, the quantity and
// price cells of the annual rows, the balance sheets' delayed payments and the factor
// table of the environment methods.
#include "economy/EcoPaymentSections.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "tests/economy/EconomyFixture.h"

#include <cmath>
#include <limits>

namespace kx::test {
namespace {

class PaymentSections : public EconomyFixture {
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
    static std::vector<double> PayMonths(double First, double Each)
    {
        std::vector<double> v(36, Each);
        v[0] = First;
        return v;
    }
    // Revenues: the group "Heat" with "Heat sales" (100 a month for 2 units a month, 150
    // in January) and the unpaid "Own use" (10 a month); the fixed "Grid fee" (5 a month)
    // directly below the root. Operation expenditures: "Fuel" (40 a month, paid with a
    // delay of one month, 30 unpaid at the opening).
    void BuildPayments()
    {
        TKVSubData* heat = AddPaymentGroup(*Revenues, QStringLiteral("Heat"));
        HeatGroup = heat;
        TEconomyData& sales = AddPayment(*heat, QStringLiteral("Heat sales"), PayMonths(150, 100));
        sales.SetAmount(50);
        sales.MCashVol().SetCount(36);
        sales.MCashVol().Fill(2);
        Sales = &sales;
        TEconomyData& own = AddPayment(*heat, QStringLiteral("Own use"), PayMonths(10, 10));
        own.SetPaymentDelayed(999);
        TEconomyData& fee = AddPayment(*Revenues, QStringLiteral("Grid fee"), PayMonths(5, 5));
        fee.SetPaymentConcern(pcFixed);
        TEconomyData& fuel = AddPayment(*Operation, QStringLiteral("Fuel"), PayMonths(40, 40), {},
                                        PayMonths(40, 40));
        fuel.SetPaymentDelayed(1);
        fuel.SetMissingPayment(30);
        Eco();
    }
    static QString PayCopy(const TEcoReportList& List)
    {
        TReportClipBoardData clip;
        clip.delim = QLatin1Char(';');
        AddReportLinesToClipBoard(List, EcoReportState().ReportKind, clip);
        return clip.Lines().join(QLatin1Char('\n'));
    }
    TKVSubData* HeatGroup = nullptr;
    TEconomyData* Sales = nullptr;
};

TEST_F(PaymentSections, MonthlyCashFlowCountsUnpaidItemsWithoutShowingThem)
{
    BuildPayments();
    EcoReportState().ReportKind = 0;
    TEcoReportList list;
    std::vector<double> cols;
    AddRevenueRows(cols, 0, QStringLiteral("Revenues"), list);
    ASSERT_EQ(cols.size(), 12u);
    EXPECT_EQ(cols[0], 150 + 10 + 5);
    EXPECT_EQ(cols[11], 100 + 10 + 5);
    EXPECT_EQ(PayCopy(list),
              QStringLiteral(";Revenues;;\n"
                             "; Heat;;\n"
                             ";   Heat sales;1,250;150;100;100;100;100;100;100;100;100;100;100;100;\n"
                             "; Heat Total;1,370;160;110;110;110;110;110;110;110;110;110;110;110;\n"
                             ";  Grid fee;60;5;5;5;5;5;5;5;5;5;5;5;5;"));
    // The second year reads its own months; the operation section follows the same rules.
    list.Clear();
    AddOperationExpenditureRows(cols, 1, QStringLiteral("Operation expenditures"), list);
    EXPECT_EQ(cols[0], 40);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(PaymentSections, DetailModesHideItemRowsButKeepTheTotals)
{
    BuildPayments();
    EcoReportState().ReportKind = 8;
    const struct {
        uint8_t Mode;
        bool Expanded;
        int32_t Rows;
    } cases[] = {{1, true, 3}, {2, false, 4}, {2, true, 6}};
    for (const auto& c : cases) {
        EcoReportState().DetailMode = c.Mode;
        HeatGroup->BaseData()->SetExpanded(c.Expanded);
        static_cast<TEconomyData*>(HeatGroup->BaseData())->SetExpanded(c.Expanded);
        TEcoReportList list;
        std::vector<double> cols;
        AddRevenueRows(cols, 0, QStringLiteral("Revenues"), list);
        EXPECT_EQ(list.Count(), c.Rows) << int(c.Mode) << c.Expanded;
        // The group total always holds the children's sums.
        EXPECT_TRUE(list.Texts().contains(QStringLiteral("\t\t Heat Total\t1,370\t1,320\t1,320"))) << int(c.Mode);
        EXPECT_EQ(cols[0], 1370 + 60);
    }
}

TEST_F(PaymentSections, AnnualRowsShowQuantityPriceAndTheMarkOfAPriceSeries)
{
    BuildPayments();
    EcoReportState().ReportKind = 2;
    TEcoReportList list;
    std::vector<double> cols;
    AddRevenueRows(cols, 0, QStringLiteral("Revenues"), list);
    // The unpaid item shows here (its cash is what the calculation left in it); the fixed
    // fee has no quantity cells, and its value stands in the value column all the same.
    EXPECT_EQ(PayCopy(list), QStringLiteral("Revenues;\n"
                                            " Heat;\n"
                                            "   Heat sales;24.0;;at;52.083;=;1,250;;\n"
                                            "   Own use;0.0;;at;0.0;=;120;;\n"
                                            " Heat Total;;;;;;;;1,370;\n"
                                            "  Grid fee;;;;;;60;;"));
    // No quantity in the year: the item's own price; at a price series there is none
    // (its amount is no price), so no "at", price or mark.
    Sales->MCashVol().Fill(0);
    Sales->SetAmount(12.25f);
    list.Clear();
    AddRevenueRows(cols, 0, QStringLiteral("Revenues"), list);
    EXPECT_EQ(list.Line(2).Text, QStringLiteral("\t\t   Heat sales\t:\t\t\t0.0 \tat\t12.25\t=\t1,250\t\t"));
    Sales->SetPriceAsTS(true);
    list.Clear();
    AddRevenueRows(cols, 0, QStringLiteral("Revenues"), list);
    EXPECT_EQ(list.Line(2).Text, QStringLiteral("\t\t   Heat sales\t:\t\t\t0.0 \t\t\t=\t1,250\t\t"));
    // The opening column shows what was unpaid at the start.
    EcoReportState().ReportKind = 5;
    list.Clear();
    AddOperationExpenditureRows(cols, -1, QStringLiteral("Operation expenditures"), list);
    EXPECT_EQ(cols[0], 30);
}

TEST_F(PaymentSections, BalanceSheetsListOnlyDelayedPayments)
{
    BuildPayments();
    // An unpaid item counts as delayed: pay it for this balance.
    static_cast<TEconomyData*>(HeatGroup->SubData().Items(1).BaseData())->SetPaymentDelayed(0);
    EcoReportState().ReportKind = 6;
    TEcoReportList list;
    std::vector<double> cols;
    AddRevenueRows(cols, 0, QStringLiteral("Revenues"), list);
    EXPECT_EQ(list.Count(), 0);  // nothing delayed among the revenues
    AddOperationExpenditureRows(cols, 0, QStringLiteral("Operation expenditures"), list);
    EXPECT_EQ(PayCopy(list), QStringLiteral(";Operation expenditures;;\n"
                                            ";  Fuel;30;480;480;480;"));
    EXPECT_EQ(cols[0], 30);
    EXPECT_EQ(cols[3], 480);
}

TEST_F(PaymentSections, EnvironmentSummaryWithEmissionsAndTheFactorTable)
{
    Eco();
    auto& group = AddChild(*Main->GetSubData(GetEconomyDataCalc()->EnvironmentRoot()), "TEnvironmentdata",
                           QStringLiteral("CO2"));
    auto& co2 = *static_cast<TEnvironmentdata*>(group.BaseData());
    co2.SetPaymentType(ptEnvironmentGroup);
    co2.SetDefEmisUnitInput(mKg);
    co2.SetDefEmisUnitOutput(mTon);
    auto& boiler = *static_cast<TEnvironmentdata*>(AddChild(group, "TEnvironmentdata", "Boiler").BaseData());
    boiler.SetPaymentType(ptEnvironment);
    boiler.MEnviron().SetCount(36);
    boiler.MEnviron().Fill(1000);
    TEnvirMethodsData& carnot = AddMethod(QStringLiteral("Carnot"));
    carnot.SetEnvirMethod(enmCO2Carnot);
    carnot.AKeyValue().SetCount(3);
    carnot.AKeyValue().SetItem(0, 201.4);
    carnot.AKeyValue().SetItem(1, std::numeric_limits<double>::quiet_NaN());
    carnot.AKeyValue().SetItem(2, 199);
    TEnvirMethodsData& pef = AddMethod(QStringLiteral("PEF"));
    pef.SetEnvirMethod(enmPEFreference);
    pef.AKeyValue().SetCount(3);
    pef.AKeyValue().Fill(0.456);
    Eco();
    EcoReportState().ReportKind = 9;
    EcoReportState().ValueFactor = 0.001;
    TEcoReportList list;
    std::vector<double> cols;
    AddEnvironmentFactorRows(cols, 0, list);
    EXPECT_EQ(EcoReportState().ValueFactor, 0.001);  // restored after the emission units
    ASSERT_EQ(cols.size(), 12u);
    EXPECT_EQ(cols[0], 12000);  // sums stay in the item's own unit
    EXPECT_EQ(PayCopy(list).split(QLatin1Char('\n')),
              QStringList({";;[tonne];[tonne];[tonne];", ";   Boiler;12;12;12;", "; CO2 Total;12;12;12;", "",
                           "CO2 [kg/MWh] and PEF [-] factors;", "", ";Carnot;201;0;199;", ";PEF;0.46;0.46;0.46;"}));
}

}  // namespace
}  // namespace kx::test
