// Electricity stores that trade on their market, made as the storage list's "New" makes
// them (a battery, a pumped-hydro reservoir, a fleet of electric cars) and priced as a
// person prices a market's exchange (a payment on its import and one on its export),
// beside a wind farm typed into its editor or alone, calculated by the program's test
// run: the priority path charges them from the market where it pays, gives back where it
// pays, drives the cars on grid power and stays idle where no price difference covers
// the losses; against the least-cost dispatch of the same hours (scipy's HiGHS, month by
// month as the calculation runs) within 0.5 %, and the mixed-integer path meets it.
// Beside the site's own electricity demand the market meets it, never also booked as not
// met; at prices below 0 the wind farm stands still beside the store as alone.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "editors/ui/EUWindFarm.h"
#include "examples/EditorSteps.h"
#include "platform/rtl/DateUtils.h"
#include "reports/results/ReportBalanceCheck.h"
#include "results/FuelImbalance.h"
#include "results/MonthReport.h"
#include "sites/DemandData.h"
#include "sites/ECUsDatatypes.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "tests/app/GeneratedPlant.h"
#include "tests/app/PlantFixture.h"
#include "tests/support/SystemPython.h"
#include "timeseries/ExtCondWeather.h"
#include "units/StStorageFuelData.h"
#include "units/EnergyPlantCalc.h"
#include "units/StorageDataCalc.h"

#include <QtCore/QJsonArray>
#include <QtWidgets/QDoubleSpinBox>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace kx {
namespace {

using namespace test;

// The wind farm's power table (m/s; kW) and its hourly wind: calm and windy spells of
// some hours, on the table's own points, so that its power is the table's.
constexpr double WindSpeeds[] = {3, 5, 8, 12, 25}, WindPowers[] = {0, 400, 1500, 3000, 3000};
std::vector<double> WindSpeed(size_t Hours)
{
    std::vector<double> v;
    for (size_t h = 0; h < Hours; ++h) v.push_back(WindSpeeds[(h / 5 * 7 + h / 97) % 5]);
    return v;
}
double WindPower(double Speed)
{
    for (size_t p = 0; p < 5; ++p)
        if (WindSpeeds[p] == Speed) return WindPowers[p] / 1000;
    return 0;
}

// The cars' driving: 0.3 MW in the hours 7 to 9 and 16 to 18.
std::vector<double> Driving(size_t Hours)
{
    std::vector<double> v(Hours);
    for (size_t h = 0; h < Hours; ++h)
        v[h] = (h % 24 >= 7 && h % 24 < 9) || (h % 24 >= 16 && h % 24 < 18) ? 0.3 : 0;
    return v;
}

// The site buys and sells its power on Market: the purchase at Buy and the sale at Sell
// per MWh, or with Price (the spot price's series) times its price in each hour.
void AddPowerTrade(TKVMain& Alt, const TPriorityPeriods& Market, const QString& Price, double Buy, double Sell)
{
    AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Power purchase"),
               QStringLiteral("Import(%1)").arg(Market.GetDataName()), Buy, Price);
    AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"),
               QStringLiteral("Export(%1)").arg(Market.GetDataName()), Sell, Price);
}

// A plant year on the spot market, the site's power bought and sold at the spot price.
void StartSpotTradingPlant(TKVMain& Alt, const TPlantYear& Year)
{
    AddPowerTrade(Alt, AddSpotMarket(Alt, StartPlantProject(Alt, Year)), plant::Spot + QStringLiteral("(_)"), 1, 1);
}

struct TStoreMarketCase {
    const char* Name;
    int32_t Kind;           // the "New" command's kind of storage: 5 battery, 4 pumped hydro, 6 electric cars
    double Capacity;        // MWh
    double In, Out;         // MW of electricity the inlet takes and the outlet gives
    double InEff, OutEff;   // %
    bool Wind = false;      // beside a 3 MW wind farm
    bool Tariff = false;    // a fixed tariff of 60 EUR/MWh bought, 40 sold, in place of the spot price
    double Inflow = 0;      // MW into the reservoir, an hourly series
    bool StartsFull = false;  // the kind's own start content kept (a fleet starts full), else empty
    int Solver = -1;        // -1: the priority path
    // The site's own electricity demand (the generated plants' town power), linked to the
    // market or not; the spot price lower by SpotShift in every hour (below 0 in some
    // summer hours); the period: Days days from the first of the month From (0: the year).
    bool Demand = false, Linked = false;
    double SpotShift = 0;
    int From = 1, Days = 0;
};
void PrintTo(const TStoreMarketCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class StoreMarketPlant : public TPlantProgramTest, public ::testing::WithParamInterface<TStoreMarketCase> {
protected:
    StoreMarketPlant() : TPlantProgramTest(QStringLiteral("storemarket")) {}
};

TEST_P(StoreMarketPlant, TradesNearTheLeastCost)
{
    const TStoreMarketCase c = GetParam();
    TPlantYear year = PlantYear(2025);
    for (double& v : year.Spot) v -= c.SpotShift;
    const int yearHours = int(year.Spot.size());
    const TDateTime from = EncodeDate(2025, c.From, 1), to = c.Days > 0 ? from + c.Days : year.End;
    const int first = int(std::lround((from - year.Start) * 24)), hours = int(std::lround((to - from) * 24));
    const std::vector<double> wind = WindSpeed(size_t(yearHours)), drive = Driving(size_t(yearHours));
    std::vector<double> demand(size_t(yearHours), 0.0);
    if (c.Demand)
        for (size_t h = 0; h < demand.size(); ++h)
            demand[h] = test::gp::ElecDemandBase + test::gp::ElecDemandDay * std::max(0.0, std::sin(M_PI * (double(h % 24) - 6) / 12));
    const bool cars = c.Kind == 6;
    double startContent = 0;
    double capacity = c.Capacity;  // MWh, as the store reads it
    double wantedEnd = 0;          // the content the store's data wants at the end
    const QString file = MakeProject(QStringLiteral("StoreMarket.kxpx"), [&](TKVMain& Alt) {
        const TExtCondWeather& spot = StartPlantProject(Alt, year);
        const TPriorityPeriods& market = c.Tariff ? AddOnePeriodTariffMarket(Alt, QStringLiteral("Tariff"),
                                                                              QStringLiteral("Flat"))
                                                  : AddSpotMarket(Alt, spot);
        AddPowerTrade(Alt, market, c.Tariff ? QString() : plant::Spot + QStringLiteral("(_)"), c.Tariff ? 60 : 1,
                      c.Tariff ? 40 : 1);
        if (c.Wind) {
            AddHourlySeries(Alt, year.Start, QStringLiteral("Wind speed"), QStringLiteral("WIND"),
                            QStringLiteral("m/s"), wind);
            QString table = QStringLiteral("v;P\n");
            for (size_t p = 0; p < 5; ++p)
                table += QStringLiteral("%1;%2\n").arg(WindSpeeds[p]).arg(WindPowers[p]);
            AddUnitInEditor(Alt, QStringLiteral("Wind Farm"), QStringLiteral("Wind farm"), [&](QWidget* W) {
                auto* f = W->findChild<TEUWindfarmfrm*>();
                if (!f) throw std::runtime_error("the new wind farm opened in no wind-farm editor");
                f->PastePowerCurve(table);
                ChooseEntry(f->cboWindSpeedTS, QStringLiteral("Wind speed"), QStringLiteral("Wind speed"));
                f->edMeasureHeight->setValue(100);
                f->edHubHeigth->setValue(100);
                f->SetCalcTypeIndex(0);
            });
        }
        auto& store = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), c.Kind, "TStStorageFuelData",
                                                  QStringLiteral("Store"));
        store.SetSiteID(FirstSiteId(Alt));
        store.SetMaxCapacityEx(QString::number(c.Capacity));
        if (c.Kind == 4) {
            // A reservoir's content is its volume's water over its head: about the
            // case's MWh at 100 m.
            store.SetHeightDiff(100);
            store.SetStorageVolume(c.Capacity * 3.6e9 / (100 * 9810));
        }
        store.SetInletCapacityEx(QString::number(c.In));
        store.SetOutletCapacityEx(QString::number(c.Out));
        store.SetInletEfficiency(c.InEff);
        store.SetOutletEfficiency(c.OutEff);
        if (!c.StartsFull) {
            store.SetPrimoStorage(startContent);
            store.SetUltimoStorage(0);
        }
        if (c.Inflow > 0)
            store.SetInflowTimeSeries(AddHourlySeries(Alt, year.Start, QStringLiteral("Inflow"), QStringLiteral("RIVER"),
                                                      QStringLiteral("MW"), std::vector<double>(size_t(yearHours), c.Inflow))
                                          .UniqueID());
        if (c.Demand) {
            TDemandData& d =
                AddHourlyDemand(Alt, year.Start, FirstSiteId(Alt), kElectricityFuelID, QStringLiteral("Town power"), demand);
            // As the operation strategy's market page links it.
            if (c.Linked) d.SetMarketID(market.UniqueID());
        }
        if (c.Days > 0) CalculateDays(Alt, from, c.Days);
        if (cars)
            store.SetOutflowTimeSeries(AddHourlySeries(Alt, year.Start, QStringLiteral("Driving"),
                                                       QStringLiteral("TRIPS"), QStringLiteral("MW"), drive)
                                           .UniqueID());
        if (c.Solver >= 0) {
            GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
            GetProjectIDCalc()->GetData()->SetSolverEngine(TKxSolverEngine(c.Solver));
        }
        Alt.RootDataRegister().UpdateInternalData(0, 0);
        capacity = store.StorageCapacity(from, true);
        if (c.StartsFull) startContent = store.GetPrimoStorage(from, true);
        wantedEnd = std::max(0.0, store.GetUltimoStorage(to));
    });

    QStringList messages;
    int exitCode = -1;
    double in = 0, out = 0, outflow = 0, cost = 0, start = -1, end = -1, last = -1, notMet = 0, windMade = 0;
    bool onOff = false;
    QStringList breaks, breaksWithoutInflow;
    QString monthly;  // the monthly report's table of a period shorter than the year
    TInletOutletStoreFlows rows;  // the annual report's rows of the store
    double monthsInflow = 0;      // the monthly report's inflow row over the year
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        TKVMain* alt = CalculatedProject(messages);
        auto* stores =
            alt ? static_cast<TStorageDataCalc*>(alt->RootDataRegister().GetFromId(ridStorageDataCalc)) : nullptr;
        TStStorageFuelData* s = stores ? stores->GetStore(0, 0) : nullptr;
        if (!s || ExitCode != 0) return;
        onOff = s->GetChargingRestrictions() == crOutflowOnOff;
        for (int32_t m = 0; m < 12; ++m) {
            in += s->GetMInternalInput().GetItem(m);
            out += s->GetMInternalOutput().GetItem(m);
            outflow += s->GetMOutflow().GetItem(m);
        }
        if (const TTimeValue* content = s->GetAStorageContentTimeSeries(0)) {
            start = content->Value(from);
            end = content->Value(to - 1e-6);
            last = content->Value(to);
        }
        if (const TTimeValue* missing = GetMissingDemand(kElectricityFuelID, 0, 0)) notMet = missing->Total();
        if (auto* units = static_cast<TEnergyPlantCalc*>(alt->RootDataRegister().GetFromId(ridEnergyPlantCalc)))
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
                for (int32_t m = 0; m < 12; ++m)
                    windMade += units->GetMFuelProduction2(m, u, GetFuelDataCalc()->UIDToNdx(kElectricityFuelID), fctAll);
        cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
        breaks = ReportBalanceBreaks();
        if (c.Days > 0) {
            TMonthReport report;
            try {
                report.GetData(true, true);
                if (report.ClipBoardData()) monthly = report.ClipBoardData()->Lines().join(QLatin1Char('\n'));
            } catch (const std::exception& e) {
                monthly = QStringLiteral("raised: ") + QString::fromUtf8(e.what());
            }
        }
        if (IStStorageInletOutletData* x = stores->GetInletOutletStore(0, 0)) {
            rows = InletOutletStoreYear(*x, 0);
            for (int32_t m = 0; m < 12; ++m) monthsInflow += InletOutletStoreMonth(*x, m).Inflow;
            // The same rows with the inflow left out of them must not pass.
            if (c.Inflow > 0) {
                const uint32_t series = s->GetInflowTimeSeries();
                s->SetInflowTimeSeries(0);
                breaksWithoutInflow = ReportBalanceBreaks();
                s->SetInflowTimeSeries(series);
            }
        }
    });

    // The same hours as the reference sees them.
    QJsonObject store{{"capacity", capacity}, {"charge", c.In},          {"discharge", c.Out},
                      {"charge_eff", c.InEff / 100}, {"discharge_eff", c.OutEff / 100}, {"init", startContent},
                      {"end_min", wantedEnd}};
    if (c.Inflow > 0) store["inflow"] = JsonArray(std::vector<double>(size_t(yearHours), c.Inflow));
    if (cars) {
        store["outflow"] = JsonArray(drive);
        if (onOff) {
            QJsonArray off;
            for (double d : drive) off.append(d > 0);
            store["charge_off"] = off;
        }
    }
    std::vector<double> power(size_t(yearHours), 0.0);
    if (c.Wind)
        for (size_t h = 0; h < power.size(); ++h) power[h] = WindPower(wind[h]);
    const auto all = [&](double V) { return std::vector<double>(size_t(yearHours), V); };
    // The wind farm may stand still where its sale does not pay.
    const QJsonObject problem = ProblemOfHours(QJsonObject{{"start", QStringLiteral("2025-01-01")},
                                                           {"buy", JsonArray(c.Tariff ? all(60) : year.Spot)},
                                                           {"sell", JsonArray(c.Tariff ? all(40) : year.Spot)},
                                                           {"power", JsonArray(power)},
                                                           {"curtail", true},
                                                           {"demand", JsonArray(demand)},
                                                           {"store", store},
                                                           {"by_months", QJsonObject{{"extra_days", 1}}}},
                                               first, hours, yearHours);
    QString error;
    const QJsonObject best = SolveReference(QStringLiteral("plant_lp/store_market_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble();
    std::printf("[%s] capacity %.3f MWh, exit %d: content %.3f to %.3f, in %.1f out %.1f outflow %.1f MWh, cost %.1f EUR; optimum %.1f "
                "(in %.1f out %.1f, unmet %.2f), wind %.1f MWh (optimum %.1f), electricity not met %.1f MWh\n",
                c.Name, capacity, exitCode, start, end, in, out, outflow, cost, optimum, best["charge"].toDouble(),
                best["discharge"].toDouble(), best["unmet"].toDouble(), windMade, best["power"].toDouble(), notMet);
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
    // The site's demand is the market's (or the store's, or the wind farm's), never also
    // not met; the wind farm makes what pays.
    EXPECT_EQ(notMet, 0.0);
    EXPECT_NEAR(windMade, best["power"].toDouble(), 0.005 * std::max(best["power"].toDouble(), 1.0));
    // The year ends with the content the store's data wants, on both paths.
    EXPECT_GE(last, std::min(wantedEnd, capacity) - 1e-3 * capacity) << "wanted end content " << wantedEnd;
    // The report's store rows close against the content: a store that starts and ends
    // empty changed by nothing, whatever its outflow or inflow; the inflow row is the
    // series' energy.
    EXPECT_TRUE(breaks.isEmpty()) << breaks.join(QLatin1Char('\n')).toStdString();
    // A period shorter than the year shows the market's exchange of its months (before,
    // neither report showed any, and the annual report's electricity did not close).
    if (c.Days > 0) {
        EXPECT_TRUE(monthly.contains(QLatin1String(c.Demand ? " imported" : " exported"))) << monthly.toStdString();
    }
    const double inflow = c.Inflow * double(hours);
    EXPECT_NEAR(rows.Inflow, inflow, 1e-6 * std::max(inflow, 1.0));
    EXPECT_NEAR(monthsInflow, inflow, 1e-6 * std::max(inflow, 1.0));
    EXPECT_NEAR(rows.Change, last - start, 1e-3 * std::max(rows.Charging, 1.0));
    if (c.Inflow > 0) {
        EXPECT_FALSE(breaksWithoutInflow.isEmpty()) << "rows without the inflow passed the check";
    }
    // What left the content came in: its start, its charging and its inflow.
    EXPECT_LE(out + outflow, start + in + inflow + 1e-3);
    if (cars) {
        double driving = 0;
        for (int h = first; h < first + hours; ++h) driving += drive[size_t(h)];
        EXPECT_NEAR(outflow, driving, 1e-3 * driving) << "driving not served";
    }
    // No cheaper than the optimum, and within 0.5 % of what the optimum's trade earns
    // beside the rest of the plant (a plant that trades nothing: the same cost).
    const double scale = std::max(std::abs(optimum), 1.0);
    EXPECT_GE(cost, optimum - 1e-6 * scale) << "below the optimum";
    EXPECT_LE(cost, optimum + (c.Solver >= 0 ? 1e-4 : 0.005) * scale);
}

// Each plant on the priority path and on the mixed-integer path (CBC).
std::vector<TStoreMarketCase> StoreMarketCases()
{
    const std::vector<TStoreMarketCase> plants{
        {"BatteryAlone", 5, 4, 1, 1, 95, 95},
        {"BatteryBesideWind", 5, 4, 1, 1, 95, 95, true},
        {"LossyBatteryBesideWind", 5, 4, 1, 1, 90, 85, true},
        {"BatteryOnAFlatTariffBesideWind", 5, 4, 1, 1, 95, 95, true, true},
        {"ReservoirWithInflow", 4, 4, 1, 1, 95, 95, false, false, 0.1},
        {"CarsAlone", 6, 2, 1, 0, 95, 95},
        {"CarsBesideWind", 6, 2, 1, 0, 95, 95, true},
        {"CarsFeedingBack", 6, 2, 1, 0.6, 95, 95, true},
        // Starting full, the cars give back their charge where it pays before driving.
        {"CarsStartingFullFeedingBack", 6, 2, 1, 1, 95, 95, false, false, 0, true},
        // Beside the site's own demand, which the market meets (two weeks of January):
        // each kind, on a tariff, linked to the market in the operation strategy.
        {.Name = "BatteryBesideADemand", .Kind = 5, .Capacity = 4, .In = 1, .Out = 1, .InEff = 95, .OutEff = 95,
         .Demand = true, .Days = 14},
        {.Name = "CarsBesideADemand", .Kind = 6, .Capacity = 2, .In = 1, .Out = 0.6, .InEff = 95, .OutEff = 95,
         .Demand = true, .Days = 14},
        {.Name = "ReservoirBesideADemand", .Kind = 4, .Capacity = 4, .In = 1, .Out = 1, .InEff = 95, .OutEff = 95,
         .Demand = true, .Days = 14},
        {.Name = "BatteryBesideADemandOnAFlatTariff", .Kind = 5, .Capacity = 4, .In = 1, .Out = 1, .InEff = 95,
         .OutEff = 95, .Tariff = true, .Demand = true, .Days = 14},
        {.Name = "BatteryBesideADemandLinkedToTheMarket", .Kind = 5, .Capacity = 4, .In = 1, .Out = 1, .InEff = 95,
         .OutEff = 95, .Wind = true, .Demand = true, .Linked = true, .Days = 14},
        // Two weeks of June with the spot price 20 EUR/MWh lower, below 0 in 56 hours: the
        // wind farm stands still there (alone it did, beside the battery it sold), the
        // battery charges from the market.
        {.Name = "BatteryBesideWindAtPricesBelowZero", .Kind = 5, .Capacity = 4, .In = 1, .Out = 1, .InEff = 95,
         .OutEff = 95, .Wind = true, .SpotShift = 20, .From = 6, .Days = 14},
        {.Name = "LossyBatteryBesideWindAtPricesBelowZero", .Kind = 5, .Capacity = 4, .In = 1, .Out = 1, .InEff = 90,
         .OutEff = 85, .Wind = true, .Demand = true, .SpotShift = 20, .From = 6, .Days = 14},
    };
    std::vector<TStoreMarketCase> all = plants;
    for (TStoreMarketCase c : plants) {
        c.Solver = solvEngCbc;
        all.push_back(c);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Plants, StoreMarketPlant, ::testing::ValuesIn(StoreMarketCases()),
                         [](const ::testing::TestParamInfo<TStoreMarketCase>& I) {
                             return std::string(I.param.Name) + (I.param.Solver >= 0 ? "MilpCbc" : "");
                         });

// A battery beside the spot market under the user-defined operation strategy keeps its
// priorities and charges only from its site's units: the calculation log names it, once
// for the run of twelve monthly periods; under least net production costs it trades and
// the log says nothing of it.
class StoreKeptFromItsMarket : public TPlantProgramTest {
protected:
    StoreKeptFromItsMarket() : TPlantProgramTest(QStringLiteral("keptstore")) {}
};

TEST_F(StoreKeptFromItsMarket, IsNamedInTheCalculationLogOnceARun)
{
    const TPlantYear year = PlantYear(2025);
    for (const bool userDefined : {true, false}) {
        const QString file = NextProject(QStringLiteral("KeptStore"), [&](TKVMain& Alt) {
            StartSpotTradingPlant(Alt, year);
            auto& store = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), 5, "TStStorageFuelData",
                                                      QStringLiteral("Home battery"));
            store.SetSiteID(FirstSiteId(Alt));
            store.SetMaxCapacityEx(QStringLiteral("4"));
            store.SetInletCapacityEx(QStringLiteral("1"));
            store.SetOutletCapacityEx(QStringLiteral("1"));
            if (userDefined) DefaultStrategy(Alt).SetStrategyMode(smUserDefined);
            Alt.RootDataRegister().UpdateInternalData(0, 0);
        });
        QStringList messages, log;
        int exitCode = -1;
        RunQuantTest(file, messages, [&](int ExitCode) {
            exitCode = ExitCode;
            if (CalculatedProject(messages)) log = GetProjectIDCalc()->GetData()->CalcLogSLWarnings();
        });
        ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
        const QStringList named = log.filter(QStringLiteral("Home battery: does not trade on its market"));
        EXPECT_EQ(named.size(), userDefined ? 1 : 0) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(log.filter(QStringLiteral("charges only from its site's units")).size(), userDefined ? 1 : 0);
    }
}

// Two electricity stores at one site on the spot market, each made by "New": planned
// with each other, neither charges from what the other gives back in the same hour (a
// cycle through both efficiencies that only loses), and together they trade as the
// least-cost dispatch of both (the same reference, the site's power shared).
struct TTwoStoresCase {
    const char* Name;
    TStoreMarketCase A, B;  // each a store's kind, size and efficiencies (the rest unused)
    int Solver = -1;
};
void PrintTo(const TTwoStoresCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class TwoStoresAtOneSite : public TPlantProgramTest, public ::testing::WithParamInterface<TTwoStoresCase> {
protected:
    TwoStoresAtOneSite() : TPlantProgramTest(QStringLiteral("twostores")) {}
};

TEST_P(TwoStoresAtOneSite, TradeAsTheLeastCostDispatchOfBoth)
{
    const TTwoStoresCase c = GetParam();
    const TPlantYear year = PlantYear(2025);
    const size_t hours = year.Spot.size();
    const std::vector<double> drive = Driving(hours);
    const TStoreMarketCase* specs[2] = {&c.A, &c.B};
    double capacity[2] = {0, 0};
    const QString file = MakeProject(QStringLiteral("TwoStores.kxpx"), [&](TKVMain& Alt) {
        StartSpotTradingPlant(Alt, year);
        for (int k = 0; k < 2; ++k) {
            const TStoreMarketCase& x = *specs[k];
            auto& store = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), x.Kind, "TStStorageFuelData",
                                                      QString::fromLatin1(x.Name));
            store.SetSiteID(FirstSiteId(Alt));
            store.SetMaxCapacityEx(QString::number(x.Capacity));
            store.SetInletCapacityEx(QString::number(x.In));
            store.SetOutletCapacityEx(QString::number(x.Out));
            store.SetInletEfficiency(x.InEff);
            store.SetOutletEfficiency(x.OutEff);
            store.SetPrimoStorage(0);
            store.SetUltimoStorage(0);
            if (x.Kind == 6)
                store.SetOutflowTimeSeries(AddHourlySeries(Alt, year.Start, QStringLiteral("Driving"),
                                                           QStringLiteral("TRIPS"), QStringLiteral("MW"), drive)
                                               .UniqueID());
        }
        if (c.Solver >= 0) {
            GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
            GetProjectIDCalc()->GetData()->SetSolverEngine(TKxSolverEngine(c.Solver));
        }
        Alt.RootDataRegister().UpdateInternalData(0, 0);
        for (int k = 0; k < 2; ++k)
            if (auto* st = static_cast<TStorageDataCalc*>(Alt.RootDataRegister().GetFromId(ridStorageDataCalc))
                               ->GetStore(0, k))
                capacity[k] = st->StorageCapacity(year.Start, true);
    });

    QStringList messages;
    int exitCode = -1;
    double cost = 0, outflow = 0;
    bool onOff[2] = {false, false};
    std::vector<double> content[2];
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        TKVMain* alt = CalculatedProject(messages);
        auto* stores =
            alt ? static_cast<TStorageDataCalc*>(alt->RootDataRegister().GetFromId(ridStorageDataCalc)) : nullptr;
        if (!stores || ExitCode != 0) return;
        for (int k = 0; k < 2; ++k) {
            TStStorageFuelData* s = stores->GetStore(0, k);
            if (!s) return;
            onOff[k] = s->GetChargingRestrictions() == crOutflowOnOff;
            for (int32_t m = 0; m < 12; ++m) outflow += s->GetMOutflow().GetItem(m);
            if (const TTimeValue* v = s->GetAStorageContentTimeSeries(0))
                for (size_t h = 0; h < hours; ++h) content[k].push_back(v->Value(year.Start + (double(h) + 0.5) / 24));
        }
        cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
    });
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();

    QJsonArray stores;
    for (int k = 0; k < 2; ++k) {
        const TStoreMarketCase& x = *specs[k];
        QJsonObject st{{"capacity", capacity[k]}, {"charge", x.In}, {"discharge", x.Out},
                       {"charge_eff", x.InEff / 100}, {"discharge_eff", x.OutEff / 100}, {"init", 0}};
        if (x.Kind == 6) {
            st["outflow"] = JsonArray(drive);
            if (onOff[k]) {
                QJsonArray off;
                for (double d : drive) off.append(d > 0);
                st["charge_off"] = off;
            }
        }
        stores.append(st);
    }
    const QJsonObject problem{{"start", QStringLiteral("2025-01-01")}, {"buy", JsonArray(year.Spot)},
                              {"sell", JsonArray(year.Spot)}, {"stores", stores},
                              {"by_months", QJsonObject{{"extra_days", 1}}}};
    QString error;
    const QJsonObject best = SolveReference(QStringLiteral("plant_lp/store_market_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble();
    // Hours in which the content of one store rose while the other's fell (neither with an
    // outflow in that hour).
    int handed = 0;
    for (size_t h = 1; h < hours && content[0].size() == hours && content[1].size() == hours; ++h) {
        const double d0 = content[0][h] - content[0][h - 1], d1 = content[1][h] - content[1][h - 1];
        if (drive[h] == 0 && ((d0 > 1e-6 && d1 < -1e-6) || (d0 < -1e-6 && d1 > 1e-6))) ++handed;
    }
    std::printf("[%s%s] exit %d: cost %.1f EUR, optimum %.1f (%+.4f %%), outflow %.1f MWh, %d hours one store "
                "charged while the other gave back\n",
                c.Name, c.Solver >= 0 ? " CBC" : "", exitCode, cost, optimum,
                100 * (cost - optimum) / std::max(std::abs(optimum), 1.0), outflow, handed);
    ASSERT_EQ(content[0].size(), hours);
    ASSERT_EQ(content[1].size(), hours);
    EXPECT_EQ(handed, 0);
    double driving = 0;
    for (int k = 0; k < 2; ++k)
        if (specs[k]->Kind == 6)
            for (double d : drive) driving += d;
    EXPECT_NEAR(outflow, driving, 1e-3 * std::max(driving, 1.0)) << "driving not served";
    const double scale = std::max(std::abs(optimum), 1.0);
    EXPECT_GE(cost, optimum - 1e-6 * scale) << "below the optimum";
    EXPECT_LE(cost, optimum + (c.Solver >= 0 ? 1e-4 : 0.005) * scale);
}

std::vector<TTwoStoresCase> TwoStoresCases()
{
    const TStoreMarketCase battery{"Battery", 5, 4, 1, 1, 95, 95}, small{"Small battery", 5, 2, 0.5, 0.5, 90, 85},
        cars{"Cars", 6, 2, 1, 0.6, 95, 95};
    std::vector<TTwoStoresCase> all{{"TwoBatteries", battery, small}, {"BatteryAndCars", battery, cars}};
    for (size_t k = 0, n = all.size(); k < n; ++k) {
        TTwoStoresCase c = all[k];
        c.Solver = solvEngCbc;
        all.push_back(c);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Plants, TwoStoresAtOneSite, ::testing::ValuesIn(TwoStoresCases()),
                         [](const ::testing::TestParamInfo<TTwoStoresCase>& I) {
                             return std::string(I.param.Name) + (I.param.Solver >= 0 ? "MilpCbc" : "");
                         });

}  // namespace
}  // namespace kx
