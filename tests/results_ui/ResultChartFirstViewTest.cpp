// The report "Production, graphic" as a new user first sees it: the solar heat-pump
// example built in the started program's new project (its carriers made as a new
// project and the plant's steps make them) and opened from the reports ribbon.
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "examples/SolarHeatPumpPlant.h"
#include "formula/ui/KxChartView.h"
#include "results/ui/TimeSeriesResult.h"
#include "sites/FuelDataCalc.h"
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

}  // namespace
}  // namespace kx
