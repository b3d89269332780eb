// The production plan through its copy-as-data table on the results project (18 months,
// the boiler's heat series one per calculation year): hours read from the series of
// their own year, a resource index naming no energy type.
#include "tests/reports/BalanceFixture.h"

#include "document/KXSingletons.h"
#include "foundation/ReportClipBoardData.h"
#include "reports/results/ProdPlanRep.h"

#include <QtCore/QRegularExpression>

namespace kx::test {
namespace {

class ProductionPlanReport : public BalanceProject {
protected:
    void TearDown() override
    {
        ReportSetupConfig().FuelIndex = 0;
        BalanceProject::TearDown();
    }
    QList<QStringList> Rows(int32_t FuelIndex)
    {
        ReportSetupConfig().FuelIndex = FuelIndex;
        TProductionPlan r;
        r.GetData(true, false);
        r.FillTable();
        QList<QStringList> rows;
        for (const QString& l : r.ClipBoardData()->Lines()) rows << l.split(r.ClipBoardData()->delim);
        return rows;
    }
};

TEST_F(ProductionPlanReport, EveryHourComesFromTheSeriesOfItsOwnCalculationYear)
{
    const QList<QStringList> rows = Rows(0);  // heat
    static const QRegularExpression hour(QStringLiteral("^\\d\\d:00-\\d\\d:00$"));
    QList<QStringList> hours;
    for (const QStringList& r : rows)
        if (hour.match(r.value(0)).hasMatch()) hours << r;
    const TDateTime start = EncodeDate(2024, 7, 1);
    ASSERT_EQ(hours.size(), qsizetype(std::llround((EncodeDate(2026, 1, 1) - start) * 24)));
    // Boiler (heat out), sum; the boiler takes no heat in.
    for (const TDateTime at : {start, EncodeDate(2025, 6, 30) + 23 / 24.0, EncodeDate(2025, 7, 1), EncodeDate(2025, 12, 31)}) {
        const int64_t h = std::llround((at - start) * 24);
        SCOPED_TRACE(h);
        const QStringList& r = hours[h];
        EXPECT_EQ(r.size(), 3 + 1);  // hour, boiler, sum, and the cell delimiter's end
        EXPECT_NEAR(r.value(1).remove(QLatin1Char(',')).toDouble(), ConvHeatAt(h), 1e-3);
        EXPECT_EQ(r.value(2), r.value(1));
    }
    const qsizetype header = [&] {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].value(0) == QStringLiteral("Hour")) return i;
        return qsizetype(-1);
    }();
    ASSERT_GE(header, 0);
    EXPECT_EQ(rows[header].mid(0, 3), (QStringList{"Hour", "Boiler", "Sum"}));
    EXPECT_EQ(rows[header + 1].mid(0, 3), (QStringList{"", "[MWh]", "[MWh]"}));
}

TEST_F(ProductionPlanReport, AnIndexNamingNoResourceAsksForOne)
{
    for (const int32_t index : {-1, 5, 99}) {
        const QList<QStringList> rows = Rows(index);
        bool asked = false;
        for (const QStringList& r : rows) asked = asked || r.value(0) == QStringLiteral("Select a resource in Resource setup");
        EXPECT_TRUE(asked) << index;
    }
}

}  // namespace
}  // namespace kx::test
