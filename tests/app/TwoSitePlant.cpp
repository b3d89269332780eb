#include "tests/app/TwoSitePlant.h"

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EconomyData.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/MarketTypes.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/StrategyData.h"
#include "sites/TransmissionData.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/HeatPumpData.h"
#include "units/PowerCurveData.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kx::test {

namespace tsp {
const QString& UnitName(int Unit)
{
    static const QString names[] = {HeatPump, Boiler1, Boiler2, ElBoiler};
    return names[Unit];
}
}  // namespace tsp

namespace {

constexpr double TsPi2 = 2 * std::numbers::pi;

// The shapes of the one-site district-heating plant: a yearly and a daily temperature
// wave, the heat of each site a base of hot water plus a share of the degree hours below
// 15 C (site 1 peaks at about 7 MW, site 2 at about 4 MW), and a spot price with a
// seasonal and a daily shape (8 to 105 EUR/MWh), below the gas boilers' cost per MWh of
// heat in some hours and above it in the others.
TTwoSiteSeries MakeTsSeries()
{
    TTwoSiteSeries s;
    s.Start = EncodeDate(tsp::Year, 1, 1);
    const int hours = int(std::lround((EncodeDate(tsp::Year + 1, 1, 1) - s.Start) * 24));
    constexpr double limit = 15;
    double degreeHours = 0;
    for (int h = 0; h < hours; ++h) {
        const double x = double(h) / hours, hh = h % 24;
        const double t = 6 - 13 * std::cos(TsPi2 * (x - 0.04)) - 5 * std::cos(TsPi2 * (hh - 4) / 24);
        s.Outdoor.push_back(t);
        degreeHours += std::max(0.0, limit - t);
        s.Spot.push_back(62 + 20 * std::cos(TsPi2 * x) - 25 * std::cos(TsPi2 * (hh - 1) / 24) -
                         10 * std::cos(2 * TsPi2 * (hh - 2) / 24));
    }
    const double base[] = {0.4, 0.3}, annual[] = {tsp::AnnualHeat1, tsp::AnnualHeat2};
    for (int k = 0; k < 2; ++k) {
        const double f = (annual[k] - base[k] * hours) / degreeHours;
        for (double t : s.Outdoor) s.Demand[size_t(k)].push_back(base[k] + f * std::max(0.0, limit - t));
    }
    return s;
}

// One value per hour from the start, and the last once more at the year's end, so the
// step series covers the whole planning period.
TTimeValue TsHourlySeries(const std::vector<double>& Values)
{
    const TDateTime start = TwoSiteSeries().Start;
    TTimeValue tv;
    for (size_t h = 0; h < Values.size(); ++h) tv.InsertTimeValue(start + double(h) / 24, Values[h]);
    tv.InsertTimeValue(start + double(Values.size()) / 24, Values.back());
    return tv;
}

TKVSubData& TsNode(TKVMain& Alt, int32_t BaseId)
{
    TKVSubData* n = Alt.SubDataById(BaseId);
    if (!n) throw std::runtime_error("the new project has no node " + std::to_string(BaseId));
    return *n;
}

TKVSubData& TsGroup(TKVMain& Alt, TKVSubData& Parent, const char* DataClass, const QString& Name = QString())
{
    for (int32_t i = 0; i < Parent.SubData().Count(); ++i) {
        TKVSubData& c = Parent.SubData().Items(i);
        if (c.DataClassName() == QLatin1String(DataClass) && (Name.isEmpty() || c.GetName() == Name)) return c;
    }
    if (!Name.isEmpty()) throw std::runtime_error("the new project has no group " + Name.toStdString());
    TKVBaseData* made = Alt.NewData(&Parent, 0, true, QString(), QString(), QString::fromLatin1(DataClass), QString(),
                                    nullptr, nullptr, true, true, false, false, 0, QString(), QString());
    return *Alt.GetSubData(made);
}

// A new item below Parent, made as the data tree's "New" command makes it, and named.
template <class T>
T& TsNewItem(TKVMain& Alt, TKVSubData& Parent, int32_t DType, const char* DataClass, const QString& Name)
{
    TKVBaseData* item = Alt.NewData(&Parent, DType, true, Name, Name, QString::fromLatin1(DataClass), QString(),
                                    nullptr, nullptr, true, true, false, false, 0, QString(), QString());
    auto* typed = dynamic_cast<T*>(item);
    if (!typed) throw std::runtime_error(std::string("no item of class ") + DataClass);
    Alt.SetName(Alt.GetSubData(item), Name, false, false, true);
    return *typed;
}

TExtCondWeather& TsAddSeries(TKVMain& Alt, const QString& Name, const QString& Symbol, const QString& Unit,
                             const std::vector<double>& Values)
{
    TKVSubData& group = TsGroup(Alt, TsNode(Alt, ridExtCondCalc), "TExtCondSubDataTimeSeries");
    auto& w = TsNewItem<TExtCondWeather>(Alt, group, 0, "TExtCondWeather", Name);
    w.SetSymbol(Symbol);
    w.SetWeatherUnit(Unit);
    w.WeatherData() = TsHourlySeries(Values);
    return w;
}

// The heat-pump form's design point and temperatures: constant temperatures at the
// design point keep the COP at its design value. The power curve holds the same point.
void TsSetHeatPumpDesign(THeatPumpData& Hp, double Heat, double Elec)
{
    Hp.SetCOP(Heat / Elec);
    Hp.SetMaxHeatCapacity(Heat);
    Hp.SetElectricalCapacity(Elec);
    const std::pair<void (THeatPumpData::*)(double), void (THeatPumpData::*)(const QString&)> temps[] = {
        {&THeatPumpData::SetHeatedFrom, &THeatPumpData::SetHeatedFromExprStr},
        {&THeatPumpData::SetHeatedTo, &THeatPumpData::SetHeatedToExprStr},
        {&THeatPumpData::SetCooledFrom, &THeatPumpData::SetCooledFromExprStr},
        {&THeatPumpData::SetCooledTo, &THeatPumpData::SetCooledToExprStr}};
    const double values[] = {40, 70, 10, 5};  // deg C
    for (size_t k = 0; k < 4; ++k) {
        (Hp.*temps[k].first)(values[k]);
        (Hp.*temps[k].second)(QString::number(values[k]));
    }
    Hp.SetCutOffWhenCooled(-50);
}

// A heat-only unit with one full-load point (part load down to 0, the default): In MW
// of the input carrier for Heat MW, its heat allowed onto the site's lines (the unit
// form's "transmit" choice).
TEnergyPlant& TsAddHeatUnit(TKVMain& Alt, uint32_t SiteId, TProductionUnitType Type, const QString& Name,
                            const QString& Input, uint32_t InputId, double In, double Heat, uint32_t MarketId)
{
    auto& u = TsNewItem<TEnergyPlant>(Alt, TsNode(Alt, ridEnergyPlantCalc), 0, "TEnergyPlant", Name);
    u.SetSiteID(SiteId);
    u.State0()->SetProductionUnitType(Type);
    TPowerCurve& pc = u.State0()->PowerCurve().Items(0);
    const auto entry = [&](const QString& Fuel, double I, double O) {
        TenergyType& e = pc.energyTypes().Add();
        e.SeteName(Fuel);
        e.SeteType(kEnergyTypeFuel);
        e.Input().SetValue(I);
        e.Output().SetValue(O);
        e.Input().SetpuAsString(QStringLiteral("MW"));
        e.Output().SetpuAsString(QStringLiteral("MW"));
    };
    entry(Input, In, 0);
    entry(QStringLiteral("Heat"), 0, Heat);
    pc.SetColumnValue(pvHeatProd, float(Heat));
    if (InputId == kElectricityFuelID) {
        pc.SetColumnValue(pvElCon, float(In));
        u.SetElectricityMarketID(MarketId);
    }
    u.State0()->FuelInputIDs().SetItem(0, InputId);
    u.State0()->FuelOutputIDs().SetItem(0, kHeatFuelID);
    u.State0()->SetAllowedTransmit(kHeatFuelID, true);
    if (Type == puElHeatPump) TsSetHeatPumpDesign(u.HeatPump(), Heat, In);
    u.UpdateEnergyTypeFuelDic(false);
    return u;
}

void TsAddPayment(TKVMain& Alt, const QString& Name, const QString& Amount, double Price, const QString& PriceSeries)
{
    TKVSubData& group =
        TsGroup(Alt, TsNode(Alt, ridEconomyDataCalc), "TEconomyData", QStringLiteral("Operation expenditures"));
    auto& p = TsNewItem<TEconomyData>(Alt, group, 0, "TEconomyData", Name);
    p.SetPaymentType(ptPayment);
    p.SetIncludeInOperStrategy(true);
    p.SetPaymentSelectFormular(Amount);
    p.SetPricePerUnitFlag(true);
    p.SetAmount(float(Price));
    if (!PriceSeries.isEmpty()) {
        p.SetPriceAsTS(true);
        p.SetPriceAsTSString(PriceSeries);
    }
}

TDemandData& TsAddDemand(TKVMain& Alt, uint32_t SiteId, const QString& Name, const std::vector<double>& Values)
{
    auto& d = TsNewItem<TDemandData>(Alt, TsNode(Alt, ridDemandCalc), int32_t(kHeatFuelID), "TDemandData", Name);
    d.SetSiteID(SiteId);
    d.SetWeatherDependend(false);
    // Entered as an hourly series (the form's time-series view, which also decides what is saved).
    d.SetShowAsTimeSeries(true);
    d.SetDemandInputType(ditTimeSeries);
    d.SetPowerUnitAsStr(QStringLiteral("MW"));
    d.SetDemands(TsHourlySeries(Values));
    return d;
}

QJsonArray TsJsonArray(const std::vector<double>& V)
{
    QJsonArray a;
    for (double x : V) a.append(x);
    return a;
}

}  // namespace

const TTwoSiteSeries& TwoSiteSeries()
{
    static const TTwoSiteSeries s = MakeTsSeries();
    return s;
}

void BuildTwoSitePlant(TKVMain& Alt, const TTwoSiteOptions& Options)
{
    const TTwoSiteSeries& s = TwoSiteSeries();
    SetCurrentKVMain(&Alt);
    GetProjectIDCalc()->GetData()->SetUseMilpSolver(false);
    auto* ext = dynamic_cast<TExtCond*>(TsNode(Alt, ridExtCondCalc).BaseData());
    ext->SetCalcStart(s.Start);
    ext->SetCalcEnd(EncodeDate(tsp::Year + 1, 1, 1));

    TsAddSeries(Alt, QStringLiteral("Outdoor temperature"), tsp::Outdoor, QStringLiteral("°C"), s.Outdoor);
    const TExtCondWeather& spot =
        TsAddSeries(Alt, QStringLiteral("Spot price"), tsp::Spot, QStringLiteral("EUR/MWh"), s.Spot);

    TKVSubData& sites = TsNode(Alt, ridSitesDataCalc);
    if (sites.SubData().Count() != 1) throw std::runtime_error("the new project has not one site");
    const uint32_t site1 = sites.SubData().Items(0).BaseData()->UniqueID();
    const uint32_t site2 = TsNewItem<TSitedata>(Alt, sites, 0, "TSitedata", QStringLiteral("Site 2")).UniqueID();

    const uint32_t gas = TsNewItem<TFuels>(Alt, TsNode(Alt, ridFuelDataCalc), 0, "TFuels", tsp::Gas).UniqueID();
    TsAddDemand(Alt, site1, QStringLiteral("Town 1"), s.Demand[0]);
    TsAddDemand(Alt, site2, QStringLiteral("Town 2"), s.Demand[1]);

    auto& market = TsNewItem<TPriorityPeriods>(Alt, TsNode(Alt, ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                               "TPriorityPeriods", QStringLiteral("Spot market"));
    market.SetMainMarketType(mmtWholesale);
    market.SetMarketType(mtSpotMarketUserDef);
    market.SetExternID(spot.UniqueID());

    // The line as the transmission form leaves it: heat, site 1 to site 2 and back, a
    // capacity and a constant loss, both in MW.
    auto& line = TsNewItem<TTransmissionData>(Alt, TsNode(Alt, ridTransmissionCalc), int32_t(kHeatFuelID),
                                              "TTransmissionData", tsp::Line);
    line.SetSiteA(site1);
    line.SetSiteB(site2);
    line.SetSiteACanTransmitToB(true);
    line.SetSiteBCanTransmitToA(true);
    line.SetCapPowerUnitStr(QStringLiteral("MW"));
    line.SetLossPowerUnitStr(QStringLiteral("MW"));
    if (Options.CapacityAsFormula)
        line.SetCapacityEx(QString::number(tsp::LineCapacity));
    else
        line.SetCapacity(float(tsp::LineCapacity));
    line.SetLoss(float(tsp::LineLoss));

    std::array<TEnergyPlant*, tsp::UnitCount> plants{};
    const uint32_t elec = kElectricityFuelID, mkt = market.UniqueID();
    const auto makeSite1 = [&] {
        plants[tsp::uHeatPump] = &TsAddHeatUnit(Alt, site1, puElHeatPump, tsp::HeatPump, QStringLiteral("Electricity"),
                                                elec, tsp::HeatPumpHeat / tsp::HeatPumpCop, tsp::HeatPumpHeat, mkt);
        plants[tsp::uBoiler1] = &TsAddHeatUnit(Alt, site1, puBoiler, tsp::Boiler1, tsp::Gas, gas,
                                               tsp::Boiler1Heat / tsp::Boiler1Efficiency, tsp::Boiler1Heat, 0);
    };
    const auto makeSite2 = [&] {
        plants[tsp::uBoiler2] = &TsAddHeatUnit(Alt, site2, puBoiler, tsp::Boiler2, tsp::Gas, gas,
                                               tsp::Boiler2Heat / tsp::Boiler2Efficiency, tsp::Boiler2Heat, 0);
        plants[tsp::uElBoiler] = &TsAddHeatUnit(Alt, site2, puElecboiler, tsp::ElBoiler, QStringLiteral("Electricity"),
                                                elec, tsp::ElBoilerHeat / tsp::ElBoilerEfficiency, tsp::ElBoilerHeat,
                                                mkt);
    };
    if (Options.Site1First) {
        makeSite1();
        makeSite2();
    } else {
        makeSite2();
        makeSite1();
    }

    auto* strategy = dynamic_cast<TStrategyData*>(TsNode(Alt, ridStrategyDataCalc).BaseData());
    if (!strategy || strategy->StrategyMode() != smMinimizeNPC) throw std::runtime_error("the strategy's default changed");
    if (!Options.UserPriorities.empty()) {
        strategy->SetStrategyMode(smUserDefined);
        // The strategy editor's table with one column (a spot market has no tariff
        // periods): the first unit named gets priority 1, the next 2, ...
        for (size_t k = 0; k < Options.UserPriorities.size(); ++k)
            plants[size_t(Options.UserPriorities[k])]->State0()->PrioritiesNew().SetItem(0, double(k + 1));
    }

    TsAddPayment(Alt, QStringLiteral("Gas purchase"),
                 QStringLiteral("Input(%1;%2;%3)").arg(tsp::Boiler1, tsp::Boiler2, tsp::Gas), tsp::GasPrice, QString());
    TsAddPayment(Alt, QStringLiteral("Electricity purchase"),
                 QStringLiteral("Input(%1;%2;Electricity)").arg(tsp::HeatPump, tsp::ElBoiler), 1,
                 tsp::Spot + QStringLiteral("(_)"));
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

QJsonObject TwoSiteProblem(const std::vector<int>& Order, double LineCapacity)
{
    const TTwoSiteSeries& s = TwoSiteSeries();
    QJsonObject p;
    p["start"] = QStringLiteral("%1-01-01").arg(tsp::Year);
    p["spot"] = TsJsonArray(s.Spot);
    p["gas_price"] = tsp::GasPrice;
    p["sites"] = QJsonArray{QJsonObject{{"name", "Site 1"}, {"demand", TsJsonArray(s.Demand[0])}},
                            QJsonObject{{"name", "Site 2"}, {"demand", TsJsonArray(s.Demand[1])}}};
    const auto unit = [](int U, double QMax, double Gas, double Elec) {
        return QJsonObject{{"name", tsp::UnitName(U)}, {"site", tsp::UnitSite[size_t(U)]}, {"qmax", QMax},
                           {"gas", Gas}, {"elec", Elec}};
    };
    p["units"] = QJsonArray{unit(tsp::uHeatPump, tsp::HeatPumpHeat, 0, -1 / tsp::HeatPumpCop),
                            unit(tsp::uBoiler1, tsp::Boiler1Heat, 1 / tsp::Boiler1Efficiency, 0),
                            unit(tsp::uBoiler2, tsp::Boiler2Heat, 1 / tsp::Boiler2Efficiency, 0),
                            unit(tsp::uElBoiler, tsp::ElBoilerHeat, 0, -1 / tsp::ElBoilerEfficiency)};
    // The line as the bridge hands it to the engine (bridge/EngDataTransmissions.cpp): each
    // direction of a two-way line carries half the loss, taken at its receiving site in
    // every hour, and may carry the capacity plus the whole loss.
    const double maxFlow = LineCapacity + tsp::LineLoss, loss = tsp::LineLoss / 2;
    p["lines"] = QJsonArray{QJsonObject{{"name", tsp::Line}, {"a", 0}, {"b", 1}, {"max_ab", maxFlow},
                                        {"max_ba", maxFlow}, {"loss_ab", loss}, {"loss_ba", loss}}};
    if (!Order.empty()) {
        p["mode"] = "order";
        QJsonArray o;
        for (int u : Order) o.append(u);
        p["order"] = o;
    }
    return p;
}

QJsonObject SolveTwoSiteReference(const QJsonObject& Problem, QString& Error)
{
    QProcess py;
    py.start(Python3(), {QStringLiteral("-I"), DataFile(QStringLiteral("plant_lp/two_site_lp.py"))});
    if (!py.waitForStarted(WaitLimitMs)) {
        Error = QStringLiteral("python3 did not start");
        return {};
    }
    py.write(QJsonDocument(Problem).toJson(QJsonDocument::Compact));
    py.closeWriteChannel();
    if (!py.waitForFinished(WaitLimitMs) || py.exitCode() != 0) {
        Error = QString::fromUtf8(py.readAllStandardOutput() + py.readAllStandardError());
        return {};
    }
    const QJsonObject a = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    if (a["status"].toString() != QLatin1String("ok")) Error = a["message"].toString();
    return a;
}

}  // namespace kx::test
