// The content of the report "Production, carpets" on the shared results project: the
// boiler consumes gas and produces heat; heat could not be balanced in the second year.
#include "tests/results/ResultsFixture.h"

#include "results/InvestigatorSelector.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "units/EnergyPlant.h"

namespace kx::test {
namespace {

// One test lets the form read the project through GetData, the other fills the form's grid by hand
// and needs no project data.
class InvestigatorSelector : public ResultsProject {
protected:
    void SetUp() override
    {
        ResultsProject::SetUp();
        // The carriers the boiler's state consumes and produces (the unit update's lists).
        Boiler->State0()->FuelInputIDs().SetItem(0, 900);
        // 900 is gas and 100 is heat. Both lists have to be filled before GetData, which shows
        // only carriers found in use.
        Boiler->State0()->FuelOutputIDs().SetItem(0, 100);
    }
    // Looks a column up by its exact caption, so the tests do not depend on its position. A
    // caption that is not there gives -1, which is no valid index for the calls that follow.
    int32_t Column(const char* Caption) const
    {
        for (size_t c = 0; c < Form.Columns.size(); ++c)
            if (Form.Columns[c].Caption == QLatin1String(Caption)) return int32_t(c);
        return -1;
    }
    // The test framework builds a new fixture for each test, so a chosen year or a hand-made grid
    // does not carry over.
    TTimeseriesInvestigatorSelectorform Form;
};

TEST_F(InvestigatorSelector, ListsTheUnitsCarriersAndTheUnbalancedEnergyOfTheChosenYear)
{
    // Fills the form for the first year; the second is chosen further down with SelectYear.
    Form.GetData(false, false);
    EXPECT_FALSE(Form.SiteBoxShown) << "one site";
    EXPECT_EQ(Form.SelSiteNdx, -1);
    ASSERT_EQ(Form.YearTexts.size(), 2) << "18 months: two calculation years";

    QStringList captions;
    for (const auto& c : Form.Columns) captions << c.Caption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Priorities"), QStringLiteral("Gas"), QStringLiteral("Heat (production)")}))
        << "only carriers that a unit consumes or produces";
    EXPECT_EQ(Form.Columns[1].Name, QStringLiteral("Gas_FuelCons"));
    const int32_t gas = Column("Gas"), heat = Column("Heat (production)");
    ASSERT_EQ(Form.Rows.size(), 1u) << "no missing energy in the first year";
    EXPECT_EQ(Form.Text(gas, 0), QStringLiteral("Boiler"));
    EXPECT_EQ(Form.Text(heat, 0), QStringLiteral("Boiler"));

    TInvestigateRequest r;
    ASSERT_TRUE(Form.ProductionCellRequest(gas, 0, r));
    EXPECT_EQ(r.Item, Boiler);
    EXPECT_EQ(r.Title, QStringLiteral("Boiler")) << "the row's label, not \"Missing production\"";
    EXPECT_EQ(r.SubTitle, QStringLiteral("Gas"));
    EXPECT_EQ(r.Year, Form.YearTexts[0]);
    ASSERT_FALSE(r.Values.empty());
    // The boiler burns 1.5 times its heat: 3 MW in hour 0 make 4.5 MW of gas.
    EXPECT_DOUBLE_EQ(r.Values.front().Value, 1.5 * ConvHeatAt(0));
    // Column 0 exists, but the grid has a single row, so row 5 has to be refused.
    EXPECT_FALSE(Form.ProductionCellRequest(0, 5, r)) << "outside the grid";

    // Changing the year rebuilds the rows without another GetData: the row for the missing heat
    // now follows the boiler's.
    Form.SelectYear(1);
    ASSERT_EQ(Form.Rows.size(), 2u);
    EXPECT_EQ(Form.Text(0, 1), QStringLiteral("Missing production"));
    EXPECT_EQ(Form.Text(heat, 1), QStringLiteral("Heat"));
    ASSERT_TRUE(Form.ProductionCellRequest(heat, 1, r));
    // The row belongs to no unit, so there is no item and the title has to come from the row's
    // label.
    EXPECT_EQ(r.Item, nullptr);
    EXPECT_EQ(r.Title, QStringLiteral("Missing production"));
    EXPECT_EQ(r.Year, Form.YearTexts[1]);
    // The 2 MW are missing only in October 2025, so the value is searched for in the whole series,
    // not expected at its front.
    EXPECT_TRUE(std::any_of(r.Values.begin(), r.Values.end(), [](const TTimeValueRec& v) { return v.Value == 2; }));
}

TEST_F(InvestigatorSelector, CellsOfRowsFromAThousandOnKeepTheirOwnSeries)
{
    // With the old numbering (column x 1000 + row) column 1, row 1000 and column 2, row 0
    // were one cell.
    TTimeValue first, second;
    // The cells point at these local series, so the requests have to be made while both are alive.
    // The values 1 and 2 tell which series a request returned.
    first.InsertTimeValue(EncodeDate(2024, 7, 1), 1);
    second.InsertTimeValue(EncodeDate(2024, 7, 1), 2);
    Form.Columns.resize(3);
    // Row 1000 is the last of 1001 rows, which keeps the first request inside the grid.
    Form.Rows.assign(1001, std::vector<QString>(3));
    Form.Rows[1000][1] = Form.Rows[0][2] = QStringLiteral("x");
    // The old numbering gave 1 x 1000 + 1000 = 2000 here and 2 x 1000 + 0 = 2000 for the next
    // cell. A key of column and row keeps them apart.
    Form.Cells[{1, 1000}] = {&first, nullptr};
    Form.Cells[{2, 0}] = {&second, nullptr};
    TInvestigateRequest a, b;
    ASSERT_TRUE(Form.ProductionCellRequest(1, 1000, a));
    ASSERT_TRUE(Form.ProductionCellRequest(2, 0, b));
    EXPECT_EQ(a.Values.front().Value, 1);
    EXPECT_EQ(b.Values.front().Value, 2);
}

}  // namespace
}  // namespace kx::test
