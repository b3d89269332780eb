// The energy conversion summary through its copy-as-data table: one column per
// calculation year (also a partial last one), the cells of every row, the sections of
// the results project; the store rows and the resource threshold by their figures.
#include "tests/reports/BalanceFixture.h"

#include "foundation/ReportClipBoardData.h"
#include "reports/results/EnergyConvSummary.h"
#include "timeseries/ExtCondData.h"

namespace kx::test {
namespace {

class EnergySummary : public BalanceProject {
protected:
    // The report's lines from its column headers on, each as its cells (the cell
    // delimiter that ends every cell dropped).
    QList<QStringList> Rows()
    {
        TEnergyConversionSummary r;
        r.GetData(true, false);
        r.FillTable();
        QList<QStringList> rows;
        bool in = false;
        for (const QString& l : r.ClipBoardData()->Lines()) {
            in = in || l.startsWith(QStringLiteral("\t\t\t"));
            if (!in) continue;
            QStringList cells = l.split(r.ClipBoardData()->delim);
            if (!cells.isEmpty() && cells.last().isEmpty() && l.endsWith(r.ClipBoardData()->delim)) cells.removeLast();
            rows << cells;
        }
        return rows;
    }
    void SetPeriod(TDateTime AStart, TDateTime AEnd)
    {
        auto* ext = static_cast<TExtCond*>(Main->SubDataById(ridExtCondCalc)->BaseData());
        ext->SetCalcStart(AStart);
        ext->SetCalcEnd(AEnd);
        Refresh();
    }
    static qsizetype At(const QList<QStringList>& Rows, const QString& Label, qsizetype From = 0)
    {
        for (qsizetype i = From; i < Rows.size(); ++i)
            if (Rows[i].value(0) == Label || Rows[i].value(1) == Label) return i;
        return -1;
    }
    static std::string Dump(const QList<QStringList>& Rows)
    {
        QStringList l;
        for (const QStringList& r : Rows) l << r.join(QStringLiteral(" | "));
        return l.join(QLatin1Char('\n')).toStdString();
    }
};

TEST_F(EnergySummary, OneColumnPerCalculationYearWithThreeTextCellsBeforeThem)
{
    struct TCase {
        const char* Name;
        TDateTime Start, End;
        QStringList Headers;
        int32_t FontSlot;
    };
    QStringList fourteen;
    for (int y = 2010; y < 2024; ++y) fourteen << QString::number(y);
    const TCase cases[] = {
        {"a calendar year", EncodeDate(2020, 1, 1), EncodeDate(2021, 1, 1), {"2020"}, 3},
        {"ending on 31 December", EncodeDate(2020, 1, 1), EncodeDate(2020, 12, 31), {"2020"}, 3},
        {"1 July to 1 July", EncodeDate(2020, 7, 1), EncodeDate(2021, 7, 1), {"2020-2021"}, 3},
        {"18 months", EncodeDate(2020, 1, 1), EncodeDate(2021, 7, 1), {"2020", "2021"}, 3},
        {"14 years", EncodeDate(2010, 1, 1), EncodeDate(2024, 1, 1), fourteen, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetPeriod(c.Start, c.End);
        const int32_t cols = TEnergyConversionSummary::YearColumnCount(c.Start, c.End);
        EXPECT_EQ(cols, c.Headers.size());
        EXPECT_EQ(TEnergyConversionSummary::BodyFontSlot(cols), c.FontSlot);
        const QList<QStringList> rows = Rows();
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows[0], QStringList({"", "", ""}) + c.Headers);
        // Every value row: three text cells, then one per year; lines of one cell are titles.
        int valueRows = 0;
        for (const QStringList& r : rows) {
            if (r.size() <= 2) continue;
            EXPECT_EQ(r.size(), 3 + cols) << r.join(QLatin1Char('|')).toStdString();
            ++valueRows;
        }
        EXPECT_GT(valueRows, 5);
        EXPECT_EQ(rows.last(), (QStringList{"", "Production: The sum of outputs and imports"}));
    }
}

TEST_F(EnergySummary, SectionsOfTheResultsProjectPerCalculationYear)
{
    AddMissingConsumption();
    const QList<QStringList> rows = Rows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0], (QStringList{"", "", "", "2024-2025", "2025-2026"}));
    // The demand: months 0..11 and 12..17 of 1000 + m MWh.
    const qsizetype demand = At(rows, QStringLiteral("Heat demand[MWh]"));
    ASSERT_GE(demand, 0) << Dump(rows);
    EXPECT_EQ(rows[demand], (QStringList{"Heat demand[MWh]", "", "", "12,066", "6,087"}));
    const qsizetype unit = At(rows, QStringLiteral("Energy unit: Boiler"));
    ASSERT_GT(unit, demand) << Dump(rows);
    EXPECT_EQ(rows[unit].size(), 1);
    const qsizetype gas = At(rows, QStringLiteral("Gas consum. [MWh]"), unit);
    const qsizetype heat = At(rows, QStringLiteral("Heat prod. [MWh]"), unit);
    ASSERT_GT(gas, unit) << Dump(rows);
    ASSERT_GT(heat, gas) << Dump(rows);
    for (const char* key : {"Turn ons", "Turn offs", "Operating hours", "Full load operating hours",
                            "Utilization factor [%]", "Total efficiency [%]"})
        EXPECT_GT(At(rows, QString::fromLatin1(key), heat), heat) << key;
    EXPECT_LT(At(rows, QStringLiteral("COP heating")), 0);  // a boiler has none
    EXPECT_LT(At(rows, QStringLiteral("COP cooling")), 0);
    // Heat nobody took, in the second year only: the first column shows 0.
    const qsizetype missing = At(rows, QStringLiteral("Missing consumption"));
    ASSERT_GT(missing, heat) << Dump(rows);
    EXPECT_EQ(rows[missing + 1].mid(0, 4), (QStringList{"", "Heat [MWh]", "", "0"}));
    EXPECT_NE(rows[missing + 1].value(4), QStringLiteral("0"));
    EXPECT_EQ(rows[rows.size() - 2], (QStringList{"", "Consumption: The sum of demands, inputs, exports and losses"}));
}

TEST_F(EnergySummary, StoreRowsAndTheResourceThreshold)
{
    // In 100, out 60, both efficiencies 90 %, 5 lost standing: the content grows by
    // 100 x 0.9 - 60 / 0.9 - 5, and charging - discharging - losses is that change.
    const auto s = TEnergyConversionSummary::StoreRows(100, 60, 90, 90, 5);
    EXPECT_DOUBLE_EQ(s.Charging, 100);
    EXPECT_DOUBLE_EQ(s.Discharging, -60);
    EXPECT_NEAR(s.Change, 90 - 60 / 0.9 - 5, 1e-9);
    EXPECT_NEAR(s.Losses, 10 + 60 / 0.9 - 60 + 5, 1e-9);
    EXPECT_FALSE(TEnergyConversionSummary::ResourceListed(1E-13, 0));
    EXPECT_TRUE(TEnergyConversionSummary::ResourceListed(1E-11, 0));
    EXPECT_TRUE(TEnergyConversionSummary::ResourceListed(0, -1E-11));
}

}  // namespace
}  // namespace kx::test
