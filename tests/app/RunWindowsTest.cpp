// What the 12-month windows of a run leave for its periods: every window is refreshed
// before the first period starts, so the periods read what the last refresh left. The
// markets' CO2 factor series cover the whole calculation; the run's first window makes
// them and the later windows keep them.
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "examples/PlantBuilding.h"
#include "sites/PriorityPeriods.h"
#include "tests/app/StartedPlant.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondWeather.h"
#include "units/PriorityPeriodsCalc.h"

#include <bit>

namespace kx {
namespace {

class RunWindows : public test::TStartedPlantTest {
protected:
    RunWindows() : TStartedPlantTest(QStringLiteral("run-windows")) {}
};

// Three years, so three windows; the import factor follows the spot series (a value per
// hour, every year another), the export factor cannot be evaluated.
TEST_F(RunWindows, CO2FactorSeriesOfEveryYearFollowTheirFormulaAfterARunOfSeveralWindows)
{
    test::TDistrictHeatingOptions o;
    o.Years = 3;
    TKVMain& alt = StartWithPlant(o);
    auto* market = static_cast<TPriorityPeriods*>(test::Node(alt, ridPriorityPeriodsCalc).SubData().Items(0).BaseData());
    // The project's own mass unit per MWh: the factor is the formula's value as it stands.
    market->SetmuCO2Str(Settings()->muMassCO2Str);
    market->SeteuCO2perEnergyStr(QStringLiteral("MWh"));
    market->SetCO2ImportFactorEx(examples::plant::Spot + QStringLiteral("(_)"));
    market->SetCO2ExportFactorEx(QStringLiteral("1/0"));
    const TTimeValue& spot = examples::SeriesOfSymbol(alt, examples::plant::Spot).WeatherData();

    test::TNoModalGuard noWindow;
    ASSERT_TRUE(alt.Calculate());
    ASSERT_EQ(market->CO2YearCount(), 3);
    for (int32_t y = 0; y < 3; ++y) {
        SCOPED_TRACE(y);
        const TTimeValue* imp = market->GetACO2ImportTV(y);
        const TTimeValue* exp = market->GetACO2ExportTV(y);
        ASSERT_TRUE(imp && exp);
        ASSERT_GE(imp->Count(), 8760);
        EXPECT_EQ(exp->Count(), imp->Count());
        size_t differ = 0;
        for (int32_t j = 0; j < imp->Count(); ++j) {
            const TTimeValueRec p = imp->At(j);
            if (std::bit_cast<uint64_t>(p.Value) != std::bit_cast<uint64_t>(spot.Value(p.Time)) && differ++ < 3)
                ADD_FAILURE() << "hour " << j << ": " << p.Value << " against " << spot.Value(p.Time);
            if (exp->At(j).Value != 0) ++differ;
        }
        EXPECT_EQ(differ, 0u);
    }
    // The factor that has no value is noted once for the run, not once per window.
    const QStringList log = GetProjectIDCalc()->GetData()->CalcLogSLWarnings();
    EXPECT_EQ(log.filter(QStringLiteral("the CO2 factor of exports has no value")).size(), 1)
        << log.join("\n").toStdString();

    // Outside a run a refresh with a window makes the series anew.
    market->SetCO2ImportFactorEx(QStringLiteral("7"));
    alt.RootDataRegister().UpdateInternalData(spot.At(0).Time, spot.At(0).Time + 365);
    ASSERT_TRUE(market->GetACO2ImportTV(2));
    EXPECT_EQ(market->GetACO2ImportTV(2)->At(100).Value, 7);
}

}  // namespace
}  // namespace kx
