// The duration curves' content on a two-site project: the demand alone, each unit's
// own curve, the shares at the steps ordered by total production, the received heat,
// a stable stacking order, the palette running out, and the hint's point search.
#include "tests/results/DurationCurvesFixture.h"

#include "formula/KVCPersistent.h"
#include "results/DurationCurves.h"

#include <algorithm>

namespace kx::test {
namespace {

class DurationCurvesTest : public DurationCurvesProject {
protected:
    static const TDurationSeries* Find(const TDurationCurveChart& C, const QString& Title)
    {
        for (const TDurationSeries& s : C.Series)
            if (s.Title == Title) return &s;
        return nullptr;
    }
};

TEST_F(DurationCurvesTest, DemandOnlyIsOneSortedLineOutsideTheLegend)
{
    const TDurationCurveChart c = TDurationCurveBuilder(Request(dgDemandOnly, 0, Site->UniqueID())).Draw();
    ASSERT_EQ(c.Series.size(), 1u);
    const TDurationSeries& d = c.Series[0];
    EXPECT_EQ(d.Title, "Demand only");
    EXPECT_FALSE(d.InLegend);
    ASSERT_EQ(d.Y.size(), 8760u);
    EXPECT_TRUE(std::is_sorted(d.Y.rbegin(), d.Y.rend()));
    EXPECT_DOUBLE_EQ(d.X[1], 1.0);
    EXPECT_DOUBLE_EQ(d.X.back(), 8759.0);
    // The largest hourly demand of the fixture: 6 + 5 + 2 where the cycles meet.
    EXPECT_DOUBLE_EQ(d.Y.front(), 13.0);
    EXPECT_EQ(c.Title1, "Duration curve for Heat demand");
}

TEST_F(DurationCurvesTest, ProductionTypesStackTheUnitsAndTheReceivedHeat)
{
    struct TCase {
        int32_t Type;
        bool OwnCurves;  // each area is its own duration curve
    };
    for (const TCase& k : {TCase{dgOperationTimeOrder, true}, TCase{dgInputDataOrder, true}, TCase{dgProductions, false}}) {
        SCOPED_TRACE(k.Type);
        TDurationCurveBuilder b(Request(k.Type, 0, Site->UniqueID()));
        const TDurationCurveChart c = b.Draw();
        const TDurationSeries* b1 = Find(c, "Boiler");
        const TDurationSeries* b2 = Find(c, "Boiler2");
        const TDurationSeries* rx = Find(c, "Received from South");
        QStringList titles;
        for (const TDurationSeries& s : c.Series) titles << s.Title;
        ASSERT_TRUE(b1 && b2 && rx) << titles.join(", ").toStdString();
        // Units in their input order, the received heat after them: the same in every run.
        EXPECT_LT(b1, b2);
        EXPECT_LT(b2, rx);
        EXPECT_EQ(b.GraphSortAr[0], 0);
        EXPECT_EQ(b.GraphSortAr[1], 1);
        ASSERT_EQ(rx->Y.size(), 8760u);
        if (k.OwnCurves) {
            for (const TDurationSeries* s : {b1, b2, rx}) EXPECT_TRUE(std::is_sorted(s->Y.rbegin(), s->Y.rend()));
            EXPECT_DOUBLE_EQ(b2->Y.front(), 5.0);
        } else {
            // At every rank the areas add up to the total production at that rank, and
            // the common top edge falls.
            for (size_t i = 0; i < rx->Top.size(); ++i)
                ASSERT_NEAR(rx->Top[i], b1->Y[i] + b2->Y[i] + rx->Y[i], 1e-9) << i;
            EXPECT_TRUE(std::is_sorted(rx->Top.rbegin(), rx->Top.rend()));
            EXPECT_DOUBLE_EQ(rx->Top.front(), 13.0);
            EXPECT_FALSE(std::is_sorted(b2->Y.rbegin(), b2->Y.rend()));  // a share, not its own curve
        }
        // The consumption line puts the demand into the legend.
        ASSERT_TRUE(Find(c, "Consumptions and losses on site"));
        EXPECT_TRUE(c.Series[size_t(c.DemandNdx)].InLegend);
    }
}

TEST_F(DurationCurvesTest, CombinedSitesReceiveNothingAndMissingProductionStaysWithoutUnits)
{
    const TDurationCurveChart all = TDurationCurveBuilder(Request(dgProductions, -1, 0)).Draw();
    EXPECT_FALSE(Find(all, "Received from South"));
    EXPECT_TRUE(Find(all, "Boiler"));
    ASSERT_TRUE(Find(all, "Consumptions and losses on all sites"));

    // South produces nothing: no areas, yet the lines of its demand-less site.
    TDurationCurveRequest r = Request(dgOperationTimeOrder, 1, South->UniqueID());
    const TDurationCurveChart south = TDurationCurveBuilder(r).Draw();
    for (const TDurationSeries& s : south.Series) EXPECT_EQ(s.Kind, TDurationSeries::dsLine) << s.Title.toStdString();
    // The fixture's missing heat lies in the second year, at North: a magenta area.
    TDurationCurveRequest y1 = Request(dgOperationTimeOrder, 0, Site->UniqueID());
    y1.YearNdx = 1;
    y1.CBegin = EncodeDate(2025, 7, 1);
    y1.CEnd = EncodeDate(2026, 1, 1);
    const TDurationCurveChart late = TDurationCurveBuilder(y1).Draw();
    const TDurationSeries* miss = Find(late, "Missing production");
    ASSERT_TRUE(miss);
    EXPECT_EQ(miss->Kind, TDurationSeries::dsArea);
    EXPECT_EQ(miss->Color, 0xFF00FFu);
    EXPECT_DOUBLE_EQ(miss->Y.front(), 2.0);
}

TEST(DurationCurveHelpers, StableOrderPaletteAndPointSearch)
{
    std::vector<int32_t> order{7};
    SortEUafterProdTime(order, 40, dgProductions);
    ASSERT_EQ(order.size(), 41u);
    for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(order[size_t(i)], i);
    std::vector<int32_t> kept{3, 2};
    SortEUafterProdTime(kept, 1, dgInputDataOrder);
    EXPECT_EQ(kept, (std::vector<int32_t>{3, 2}));  // input order: left as it is

    std::vector<uint32_t> used;
    EXPECT_EQ(FirstFreeSeriesColor(used), DefaultSeriesColor(0));
    for (int32_t i = 0; i < 8; ++i) used.push_back(DefaultSeriesColor(i));
    EXPECT_EQ(FirstFreeSeriesColor(used), DefaultSeriesColor(8));
    for (int32_t i = 8; i <= 18; ++i) used.push_back(DefaultSeriesColor(i));
    EXPECT_EQ(FirstFreeSeriesColor(used), 0u);  // black after nineteen

    const std::vector<double> xs{0, 1, 2, 3};
    EXPECT_EQ(PointIndexAtX(xs, 0.5), 0);
    EXPECT_EQ(PointIndexAtX(xs, 2), 2);
    EXPECT_EQ(PointIndexAtX(xs, 9), 3);  // right of the curve: its last point
}

}  // namespace
}  // namespace kx::test
