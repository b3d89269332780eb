// The report "Production, graphic" as a new user first sees it: the solar heat-pump
// example built in the started program's new project (its carriers made as a new
// project and the plant's steps make them) and opened from the reports ribbon.
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/SolarHeatPumpPlant.h"
#include "formula/ui/KxChartView.h"
#include "results/ui/TimeSeriesResult.h"
#include "sites/FuelDataCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "tests/results_ui/ResultsUiFixture.h"

#include <QtGui/QAction>

namespace kx {
namespace {

class ResultChartFirstView : public test::StartedChartWindows {};

TEST_F(ResultChartFirstView, OpensOnTheBalancesOfTheCarriersInUse)
{
    examples::BuildSolarHeatPumpPlant(*Alt);
    QAction* button = FForm->Ribbon()->Action(QStringLiteral("bbtProductionGraphic"));
    ASSERT_NE(button, nullptr);
    button->trigger();
    auto* w = dynamic_cast<TTimeSeriesResultForm*>(Alt->ReportFormByID(100));
    ASSERT_NE(w, nullptr);
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    QStringList shownWithLines, balances;
    for (int32_t i = 0; i < int32_t(w->GAr.size()); ++i) {
        const TGraphArSpec& e = w->GAr[size_t(i)];
        TKxChart* chart = w->GetChart(i);
        double lo = 0, hi = 0;
        const bool drawn = chart && chart->SeriesCount() > 0 && chart->YRange(lo, hi) && hi > 0;
        if (w->GraphShown(i) && !w->Dockpanels[size_t(i)]->isHidden() && drawn) shownWithLines << e.Name;
        if (e.GraphTypeNdx >= 400 && e.GraphTypeNdx < 500) {
            balances << fuels->FuelName(e.GraphTypeNdx - 400);
            EXPECT_TRUE(w->GraphShown(i)) << e.Name.toStdString();
            EXPECT_FALSE(w->Dockpanels[size_t(i)]->isHidden()) << e.Name.toStdString();
        }
    }
    // Heat, the heat pump's electricity and the boiler's gas: each balance shows, drawn.
    EXPECT_EQ(balances, (QStringList{"Heat", "Electricity", "Gas"}));
    EXPECT_GE(shownWithLines.size(), 3) << shownWithLines.join(QLatin1Char(',')).toStdString();
}

// The priority graph of a plant dispatched by priority: shown from the start, one line
// per unit, at the net production cost each unit was ranked by. The boiler's is the gas
// over its efficiency all year; the CHP unit's the gas of a MWh of heat less the power
// it sells at the hour's spot price.
TEST_F(ResultChartFirstView, PriorityGraphDrawsTheUnitsNetProductionCosts)
{
    examples::BuildDistrictHeatingPlant(*Alt, {});
    QAction* button = FForm->Ribbon()->Action(QStringLiteral("bbtProductionGraphic"));
    ASSERT_NE(button, nullptr);
    button->trigger();
    auto* w = dynamic_cast<TTimeSeriesResultForm*>(Alt->ReportFormByID(100));
    ASSERT_NE(w, nullptr);
    int32_t graph = -1;
    for (int32_t i = 0; i < int32_t(w->GAr.size()); ++i)
        if (w->GAr[size_t(i)].GraphTypeNdx == -9) graph = i;
    ASSERT_GE(graph, 0);
    EXPECT_EQ(w->GAr[size_t(graph)].Name, QStringLiteral("Priorities (NPC)"));
    EXPECT_TRUE(w->GraphShown(graph));
    EXPECT_FALSE(w->Dockpanels[size_t(graph)]->isHidden());
    TKxChart* chart = w->GetChart(graph);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->SeriesCount(), 2);
    double lo = 0, hi = 0;
    ASSERT_TRUE(chart->YRange(lo, hi));

    namespace dh = examples::dh;
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    const TTimeValue *boiler = nullptr, *chp = nullptr;
    for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
        const TEnergyPlant* p = units->GetProdUnit(u);
        ASSERT_FALSE(p->PriorityTimeSeries.empty());
        (p->GetDataName() == dh::Boiler ? boiler : chp) = p->PriorityTimeSeries[0].get();
    }
    ASSERT_TRUE(boiler && chp);
    const examples::TDistrictHeatingSeries& year = examples::DistrictHeatingSeries();
    const double boilerCost = dh::GasPrice / dh::BoilerEfficiency;
    // One point where a priority changes: the boiler's stays, the CHP unit's follows the price.
    EXPECT_LE(boiler->Count(), 12);
    for (int h : {0, 1, 2000, 4380, year.Hours() - 2}) {
        const TDateTime t = year.Start + h / 24.0 + 1.0 / 86400.0;
        EXPECT_NEAR(boiler->Value(t), boilerCost, 1e-6) << h;
        const double chpCost = (dh::ChpGas * dh::GasPrice - dh::ChpElec * year.Spot[size_t(h)]) / dh::ChpHeat;
        EXPECT_NEAR(chp->Value(t), chpCost, 1e-6) << h;
    }
    EXPECT_LE(lo, std::min(boilerCost, chp->Value(year.Start)));
    EXPECT_GE(hi, boilerCost);
}

}  // namespace
}  // namespace kx
