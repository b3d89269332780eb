// The district-heating plant with a heat line to a second site that has no unit on it,
// and no unit of site 1 may put its heat on the line (the unit editors' default). Each
// direction of the line loses half its constant loss in every hour at its receiving
// site; at site 1 its units cover it, at Site 2 nothing can, so, by hand, half the loss
// and Site 2's own demand (none, or a constant one) over 8,760 h are heat demand not met
// at Site 2 and the line carries nothing. Both paths must give that, whatever the loss.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "results/FuelImbalance.h"
#include "reports/results/ReportBalanceCheck.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/SitesDataCalc.h"
#include "solvers/rOziDSolver.h"
#include "sites/FuelsData.h"
#include "sites/DemandData.h"
#include "sites/ECUsDatatypes.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "sites/SiteData.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/StartedProgram.h"
#include "sites/TransmissionDataCalc.h"
#include "tests/app/DistrictHeatingPlant.h"
#include "tests/app/PlantFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

using test::TDistrictHeatingOptions;
namespace dh = test::dh;

struct TEmptySiteCase {
    const char* Name;
    double LineLoss;  // MW, both directions together
    double Demand;    // Site 2's heat demand, MW in every hour; 0: none
    // The example's 40 MWh store on site 1's heat node. CBC's preprocessing called that
    // plant infeasible (the relaxation solved); on the priority path the store's start
    // content once went over the line in each month's first hours, 11 MWh a year, since
    // only a unit's own trial kept the line shut.
    bool Store = false;
};
void PrintTo(const TEmptySiteCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class EmptySiteLine : public test::TPlantProgramTest, public ::testing::WithParamInterface<TEmptySiteCase> {
protected:
    EmptySiteLine() : TPlantProgramTest(QStringLiteral("emptysite")) {}
};

struct TEmptySiteYear {
    int ExitCode = -1;
    QStringList Messages;
    double Missing1 = 0, Missing2 = 0;  // heat demand not met at site 1 and at Site 2, MWh
    double AB = 0, BA = 0, LossAB = 0, LossBA = 0;
    QStringList ReportBreaks;
};

TEST_P(EmptySiteLine, TheLinesLossAtTheEmptySiteIsDemandNotMetOnBothPaths)
{
    const TEmptySiteCase c = GetParam();
    const double lineLoss = c.LineLoss;
    constexpr double hours = 8760;
    TEmptySiteYear years[2];
    for (const int path : {0, 1}) {
        SCOPED_TRACE(path == 0 ? "priority path" : "CBC");
        if (path > 0) {
            test::StopProgram(FForm, FStartup);
            SetCommandLine(QStringList{"prog"});
            TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        }
        const QString file = MakeProject(QStringLiteral("Empty site %1.kxpx").arg(path), [&](TKVMain& Alt) {
            TDistrictHeatingOptions o;
            o.MilpSolver = path == 0 ? -1 : int(solvEngCbc);
            o.WithStore = c.Store;
            test::BuildDistrictHeatingPlant(Alt, o);
            TKVSubData& sites = test::Node(Alt, ridSitesDataCalc);
            const uint32_t site1 = sites.SubData().Items(0).BaseData()->UniqueID();
            auto& site2 = test::NewItem<TSitedata>(Alt, sites, 0, "TSitedata", QStringLiteral("Site 2"));
            test::EditedInWindow(Alt, site2);
            test::AddHeatLine(Alt, site1, site2.UniqueID(), QStringLiteral("Heat line"), 5, lineLoss);
            if (c.Demand > 0) {
                const examples::TPlantYear year = examples::PlantYear(dh::Year);
                examples::AddHeatDemand(Alt, year.Start, site2.UniqueID(), QStringLiteral("Village"),
                                        std::vector<double>(year.Outdoor.size(), c.Demand));
            }
            Alt.RootDataRegister().UpdateInternalData(0, 0);
        });
        TEmptySiteYear& y = years[path];
        RunQuantTest(file, y.Messages, [&y](int ExitCode) {
            y.ExitCode = ExitCode;
            TKVMain* alt = CalculatedProject(y.Messages);
            if (!alt || ExitCode != 0) return;
            TSitesDataCalc* sites = GetSitesDataCalc();
            TTransmissionCalc* lines = GetTransmissionCalc();
            if (!sites || !lines || lines->GetDataCount() != 1) return;
            const int32_t s2 = sites->UIDToSiteNdx(lines->GetData(0)->SiteB());
            const int32_t s1 = sites->UIDToSiteNdx(lines->GetData(0)->SiteA());
            if (const TTimeValue* m = GetMissingDemand(kHeatFuelID, 0, s1)) y.Missing1 = m->Total();
            if (const TTimeValue* m = GetMissingDemand(kHeatFuelID, 0, s2)) y.Missing2 = m->Total();
            y.AB = lines->GetATransmittedAB(0, 0, kHeatFuelID);
            y.BA = lines->GetATransmittedBA(0, 0, kHeatFuelID);
            y.LossAB = lines->GetALossAB(0, 0, kHeatFuelID);
            y.LossBA = lines->GetALossBA(0, 0, kHeatFuelID);
            y.ReportBreaks = ReportBalanceBreaks();
        });
        std::printf("[%s, %s] exit %d: not met %.1f / %.1f MWh, line %.1f / %.1f (loss %.1f / %.1f)\n",
                    c.Name, path == 0 ? "priority" : "CBC", y.ExitCode, y.Missing1, y.Missing2, y.AB, y.BA, y.LossAB,
                    y.LossBA);
        ASSERT_EQ(y.ExitCode, 0) << y.Messages.join(QLatin1Char('\n')).toStdString();
        const double unmet = (lineLoss / 2 + c.Demand) * hours;
        EXPECT_NEAR(y.Missing2, unmet, 1e-3 * unmet);
        EXPECT_NEAR(y.Missing1, 0.0, 1e-6);
        // Nothing may go over the line; each direction's loss stays its half.
        EXPECT_NEAR(y.AB, 0.0, 1e-6);
        EXPECT_NEAR(y.BA, 0.0, 1e-6);
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_NEAR(years[0].Missing2, years[1].Missing2, 1e-6 * hours);
    EXPECT_NEAR(years[0].LossAB, years[1].LossAB, 1e-6 * hours);
    EXPECT_NEAR(years[0].LossBA, years[1].LossBA, 1e-6 * hours);
}

INSTANTIATE_TEST_SUITE_P(Lines, EmptySiteLine,
                         ::testing::Values(TEmptySiteCase{"Loss02", 0.2, 0}, TEmptySiteCase{"Loss04", 0.4, 0},
                                           TEmptySiteCase{"Loss04BesideADemand", 0.4, 1.5},
                                           TEmptySiteCase{"Loss04BesideAStore", 0.4, 0, true}),
                         [](const ::testing::TestParamInfo<TEmptySiteCase>& I) { return std::string(I.param.Name); });


// A demand that no unit can serve, one carrier at a time: every demand type of the
// program's register (its built-in carrier) and a carrier of the project's own fuels (the
// fuels list's "New": hydrogen), alone at a site with no unit and no market, and beside
// the town's heat, its gas boiler and the spot market, as the demand editor leaves a time
// series: 1, 0.25, 0.01 and 0.003 MW hour after hour, calculated over three weeks. By hand,
// the whole demand is demand not met at the site, and the run succeeds: on both paths alike
// (the small hours keep a stand-in for missing energy at a millionth of its capacity).
using namespace test;

// The demand of hour h (MW).
double DemandMW(size_t H)
{
    constexpr double values[] = {1, 0.25, 0.01, 0.003};
    return values[H % 4];
}

class DemandWithoutUnit : public TPlantProgramTest {
protected:
    DemandWithoutUnit() : TPlantProgramTest(QStringLiteral("demandwithoutunit")) {}
};

struct TCarrier {
    QString Name;
    int32_t DemandType = -1;  // a TDemandType; -1: the project's new fuel
};

// The carriers: the register's demand types and one fuel of the project's own.
std::vector<TCarrier> Carriers()
{
    std::vector<TCarrier> c;
    const TEnumInfo& types = KxEnumInfo(TDemandType{});
    for (int32_t d = 0; d < types.Count(); ++d) c.push_back({types.Name(d), d});
    c.push_back({QStringLiteral("Hydrogen"), -1});
    return c;
}

// Alone on the site, and beside the town's heat, its boiler and the spot market.
class DemandWithoutUnitBeside : public DemandWithoutUnit, public ::testing::WithParamInterface<bool> {};

TEST_P(DemandWithoutUnitBeside, IsDemandNotMetWithItsMWhOnBothPaths)
{
    const bool beside = GetParam();
    const std::vector<TCarrier> carriers = Carriers();
    ASSERT_GE(carriers.size(), size_t(5));
    const TPlantYear year = PlantYear(test::dh::Year);
    // Three weeks from 20 January (the demand's pattern repeats every four hours).
    constexpr size_t firstHour = 19 * 24, hours = 21 * 24;
    double expected = 0;
    for (size_t h = firstHour; h < firstHour + hours; ++h) expected += DemandMW(h);
    for (const TCarrier& c : carriers) {
        // Beside the town's heat, its gas boiler and the spot market: not for the heat
        // (the boiler serves it) nor the electricity (the market sells it).
        if (beside && (c.DemandType == dtHeat || c.DemandType == dtElectricity)) continue;
        double notMet[2] = {-1, -1};
        for (const int path : {0, 1}) {
            SCOPED_TRACE((c.Name + (beside ? QStringLiteral(" beside the town") : QString()) +
                          (path == 0 ? QStringLiteral(", priority path") : QStringLiteral(", CBC")))
                             .toStdString());
            uint32_t carrier = 0;
            const QString file = NextProject(QStringLiteral("Demand"), [&](TKVMain& Alt) {
                const TExtCondWeather& spot = StartPlantProject(Alt, year);
                // The period as the external conditions' window sets it.
                auto* ext = dynamic_cast<TExtCond*>(Node(Alt, ridExtCondCalc).BaseData());
                ext->SetCalcStart(year.Start + double(firstHour) / 24);
                ext->SetCalcEnd(year.Start + double(firstHour + hours) / 24);
                if (beside) {
                    const uint32_t gas =
                        NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", plant::Gas).UniqueID();
                    AddHeatDemand(Alt, year.Start, FirstSiteId(Alt), QStringLiteral("Town"),
                                  HeatDemand(year.Outdoor, 0.5, 20000));
                    AddUnit(Alt, FirstSiteId(Alt), puBoiler, QStringLiteral("Boiler"), plant::Gas, gas, 13, 12, nullptr);
                    AddSpotMarket(Alt, spot);
                }
                if (path == 1) {
                    GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
                    GetProjectIDCalc()->GetData()->SetSolverEngine(solvEngCbc);
                }
                if (c.DemandType >= 0) {
                    CreateDemandTypeFuel(TDemandType(c.DemandType));
                    carrier = DemandTypeToFuelId(c.DemandType);
                } else {
                    carrier = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", c.Name).UniqueID();
                }
                auto& d = NewItem<TDemandData>(Alt, Node(Alt, ridDemandCalc), int32_t(carrier), "TDemandData",
                                               QStringLiteral("Users"));
                d.SetSiteID(FirstSiteId(Alt));
                d.SetWeatherDependend(false);
                d.SetShowAsTimeSeries(true);
                d.SetDemandInputType(ditTimeSeries);
                d.SetPowerUnitAsStr(QStringLiteral("MW"));
                TTimeValue series;
                for (size_t h = 0; h <= year.Outdoor.size(); ++h)
                    series.InsertTimeValue(year.Start + double(h) / 24, DemandMW(h));
                d.SetDemands(series);
                EditedInWindow(Alt, d);
                Alt.RootDataRegister().UpdateInternalData(0, 0);
            });
            QStringList messages;
            int exitCode = -1;
            double missing = 0;
            QStringList breaks;
            RunQuantTest(file, messages, [&](int ExitCode) {
                exitCode = ExitCode;
                if (!CalculatedProject(messages) || ExitCode != 0) return;
                if (TSitesDataCalc* sites = GetSitesDataCalc())
                    for (int32_t x = 0; x < sites->SiteListCount(); ++x)
                        if (const TTimeValue* t = GetMissingDemand(carrier, 0, x)) missing += t->Total();
                breaks = ReportBalanceBreaks();
            });
            std::printf("[%s%s, %s] exit %d: not met %.1f MWh\n", qPrintable(c.Name), beside ? " beside the town" : "",
                        path == 0 ? "priority" : "CBC", exitCode, missing);
            ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
            EXPECT_NEAR(missing, expected, 1e-6 * expected);
            EXPECT_TRUE(breaks.isEmpty()) << breaks.join(QLatin1Char('\n')).toStdString();
            notMet[path] = missing;
        }
        EXPECT_NEAR(notMet[0], notMet[1], 1e-6 * expected) << c.Name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Site, DemandWithoutUnitBeside, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "BesideTheTown" : "Alone"; });


}  // namespace
}  // namespace kx
