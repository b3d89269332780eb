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
#include <utility>
#include <vector>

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

// A factor of numbers alone gives at every step of every year what the same figure gives
// when the formula also reads the time (and so runs at every step): the same points to
// the bit, also where the figure has no value (every step counted in the note).
TEST_F(RunWindows, CO2FactorOfNumbersAloneIsTheFormulasValueAtEveryStep)
{
    test::TDistrictHeatingOptions o;
    o.Years = 2;
    TKVMain& alt = StartWithPlant(o);
    auto* market = static_cast<TPriorityPeriods*>(test::Node(alt, ridPriorityPeriodsCalc).SubData().Items(0).BaseData());
    market->SetmuCO2Str(Settings()->muMassCO2Str);
    market->SeteuCO2perEnergyStr(QStringLiteral("kWh"));
    const TDateTime start = examples::SeriesOfSymbol(alt, examples::plant::Spot).WeatherData().At(0).Time;
    using TSeries = std::vector<std::pair<uint64_t, uint64_t>>;
    auto made = [&](const QString& Import, const QString& Export) {
        market->SetCO2ImportFactorEx(Import);
        market->SetCO2ExportFactorEx(Export);
        alt.RootDataRegister().UpdateInternalData(start, start + 365);
        std::vector<TSeries> all;
        for (int32_t y = 0; y < market->CO2YearCount(); ++y)
            for (const TTimeValue* tv : {market->GetACO2ImportTV(y), market->GetACO2ExportTV(y)}) {
                TSeries s;
                for (int32_t j = 0; tv && j < tv->Count(); ++j)
                    s.emplace_back(std::bit_cast<uint64_t>(tv->At(j).Time), std::bit_cast<uint64_t>(tv->At(j).Value));
                all.push_back(std::move(s));
            }
        return all;
    };
    struct TCase {
        const char* Import;
        const char* Export;
    };
    const TCase cases[] = {{"0\t35", "0\t0"}, {"-2", " 1\t5 * (3 - 1) "}, {"1/3", "1/0"}, {"7", "0/0"}};
    for (const TCase& c : cases) {
        const QString imp = QString::fromLatin1(c.Import), exp = QString::fromLatin1(c.Export);
        SCOPED_TRACE(testing::Message() << c.Import << " / " << c.Export);
        const std::vector<TSeries> once = made(imp, exp);
        const std::vector<TSeries> everyStep = made(imp + QStringLiteral("+0*_"), exp + QStringLiteral("+0*_"));
        ASSERT_EQ(once.size(), 4u);
        EXPECT_GE(once[0].size(), 8760u);
        EXPECT_TRUE(once == everyStep);
    }
}

}  // namespace
}  // namespace kx
