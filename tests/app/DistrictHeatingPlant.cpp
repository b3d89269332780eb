#include "tests/app/DistrictHeatingPlant.h"

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EconomyData.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/MarketTypes.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/StStorageFuelData.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kx::test {

namespace {

constexpr double DhPi2 = 2 * std::numbers::pi;

TDistrictHeatingSeries MakeDhSeries()
{
    TDistrictHeatingSeries s;
    s.Start = EncodeDate(dh::Year, 1, 1);
    const int hours = int(std::lround((EncodeDate(dh::Year + 1, 1, 1) - s.Start) * 24));
    // Outdoor: a yearly sine coldest in mid-January and a daily wave coldest at 4 o'clock.
    // Heat: a base of hot water and a share proportional to the degree hours below 15 C,
    // scaled to the annual amount (peak about 11.4 MW).
    // Spot: a seasonal and a daily shape with morning and evening peaks (8 to 105 EUR/MWh),
    // so that the boiler is cheaper in some hours and the CHP unit in the others.
    constexpr double base = 0.6, limit = 15;
    double degreeHours = 0;
    for (int h = 0; h < hours; ++h) {
        const double x = double(h) / hours, hh = h % 24;
        const double t = 6 - 13 * std::cos(DhPi2 * (x - 0.04)) - 5 * std::cos(DhPi2 * (hh - 4) / 24);
        s.Outdoor.push_back(t);
        degreeHours += std::max(0.0, limit - t);
        s.Spot.push_back(62 + 20 * std::cos(DhPi2 * x) - 25 * std::cos(DhPi2 * (hh - 1) / 24) -
                         10 * std::cos(2 * DhPi2 * (hh - 2) / 24));
    }
    const double k = (dh::AnnualHeat - base * hours) / degreeHours;
    for (double t : s.Outdoor) s.Demand.push_back(base + k * std::max(0.0, limit - t));
    return s;
}

// One value per hour from the start, and the last once more at the year's end, so the
// step series covers the whole planning period.
TTimeValue DhHourlySeries(const std::vector<double>& Values)
{
    const TDateTime start = DistrictHeatingSeries().Start;
    TTimeValue tv;
    for (size_t h = 0; h < Values.size(); ++h) tv.InsertTimeValue(start + double(h) / 24, Values[h]);
    tv.InsertTimeValue(start + double(Values.size()) / 24, Values.back());
    return tv;
}

TKVSubData& DhNode(TKVMain& Alt, int32_t BaseId)
{
    TKVSubData* n = Alt.SubDataById(BaseId);
    if (!n) throw std::runtime_error("the new project has no node " + std::to_string(BaseId));
    return *n;
}

// A child group of the given data class below Parent (the time-series group below the
// external conditions, the revenues below the economy ...), made when missing.
TKVSubData& DhGroup(TKVMain& Alt, TKVSubData& Parent, const char* DataClass, const QString& Name = QString())
{
    for (int32_t i = 0; i < Parent.SubData().Count(); ++i) {
        TKVSubData& c = Parent.SubData().Items(i);
        if (c.DataClassName() == QLatin1String(DataClass) && (Name.isEmpty() || c.GetName() == Name)) return c;
    }
    if (!Name.isEmpty()) {
        std::string have;
        for (int32_t i = 0; i < Parent.SubData().Count(); ++i)
            have += " \"" + Parent.SubData().Items(i).GetName().toStdString() + "\"";
        throw std::runtime_error("the new project has no group " + Name.toStdString() + "; there are:" + have);
    }
    TKVBaseData* made = Alt.NewData(&Parent, 0, true, QString(), QString(), QString::fromLatin1(DataClass), QString(),
                                    nullptr, nullptr, true, true, false, false, 0, QString(), QString());
    return *Alt.GetSubData(made);
}

// A new item below Parent, made as the data tree's "New" command makes it, and named.
template <class T>
T& DhNewItem(TKVMain& Alt, TKVSubData& Parent, int32_t DType, const char* DataClass, const QString& Name)
{
    TKVBaseData* item = Alt.NewData(&Parent, DType, true, Name, Name, QString::fromLatin1(DataClass), QString(),
                                    nullptr, nullptr, true, true, false, false, 0, QString(), QString());
    auto* typed = dynamic_cast<T*>(item);
    if (!typed) throw std::runtime_error(std::string("no item of class ") + DataClass);
    Alt.SetName(Alt.GetSubData(item), Name, false, false, true);
    return *typed;
}

TExtCondWeather& DhAddSeries(TKVMain& Alt, const QString& Name, const QString& Symbol, const QString& Unit,
                           const std::vector<double>& Values)
{
    TKVSubData& group = DhGroup(Alt, DhNode(Alt, ridExtCondCalc), "TExtCondSubDataTimeSeries");
    auto& w = DhNewItem<TExtCondWeather>(Alt, group, 0, "TExtCondWeather", Name);
    w.SetSymbol(Symbol);
    w.SetWeatherUnit(Unit);
    w.WeatherData() = DhHourlySeries(Values);
    return w;
}

// A unit on gas with one full-load point and part load down to 0 (the default).
TEnergyPlant& DhAddGasUnit(TKVMain& Alt, uint32_t SiteId, uint32_t GasId, const QString& Name, double GasIn,
                         double HeatOut, double ElecOut)
{
    auto& u = DhNewItem<TEnergyPlant>(Alt, DhNode(Alt, ridEnergyPlantCalc), 0, "TEnergyPlant", Name);
    u.SetSiteID(SiteId);
    u.State0()->SetProductionUnitType(ElecOut > 0 ? puCHP : puBoiler);
    TPowerCurve& pc = u.State0()->PowerCurve().Items(0);
    const auto entry = [&](const QString& Fuel, double In, double Out) {
        TenergyType& e = pc.energyTypes().Add();
        e.SeteName(Fuel);
        e.SeteType(kEnergyTypeFuel);
        e.Input().SetValue(In);
        e.Output().SetValue(Out);
        e.Input().SetpuAsString(QStringLiteral("MW"));
        e.Output().SetpuAsString(QStringLiteral("MW"));
    };
    entry(dh::Gas, GasIn, 0);
    entry(QStringLiteral("Heat"), 0, HeatOut);
    pc.SetColumnValue(pvHeatProd, float(HeatOut));
    if (ElecOut > 0) {
        entry(QStringLiteral("Electricity"), 0, ElecOut);
        pc.SetColumnValue(pvElProd, float(ElecOut));
    }
    u.State0()->FuelInputIDs().SetItem(0, GasId);
    u.State0()->FuelOutputIDs().SetItem(0, kHeatFuelID);
    u.UpdateEnergyTypeFuelDic(false);
    return u;
}

TEconomyData& DhAddPayment(TKVMain& Alt, const QString& GroupName, const QString& Name, const QString& Amount, double Price,
                         const QString& PriceSeries)
{
    TKVSubData& group = DhGroup(Alt, DhNode(Alt, ridEconomyDataCalc), "TEconomyData", GroupName);
    auto& p = DhNewItem<TEconomyData>(Alt, group, 0, "TEconomyData", Name);
    p.SetPaymentType(ptPayment);
    p.SetIncludeInOperStrategy(true);
    p.SetPaymentSelectFormular(Amount);
    p.SetPricePerUnitFlag(true);
    p.SetAmount(float(Price));
    if (!PriceSeries.isEmpty()) {
        p.SetPriceAsTS(true);
        p.SetPriceAsTSString(PriceSeries);
    }
    return p;
}

QJsonArray DhJsonArray(const std::vector<double>& V)
{
    QJsonArray a;
    for (double x : V) a.append(x);
    return a;
}

}  // namespace

const TDistrictHeatingSeries& DistrictHeatingSeries()
{
    static const TDistrictHeatingSeries s = MakeDhSeries();
    return s;
}

void BuildDistrictHeatingPlant(TKVMain& Alt, const TDistrictHeatingOptions& Options)
{
    const TDistrictHeatingSeries& s = DistrictHeatingSeries();
    SetCurrentKVMain(&Alt);
    // The priority engine dispatches by net production costs; the new project's default
    // is the mixed-integer solver.
    GetProjectIDCalc()->GetData()->SetUseMilpSolver(false);
    auto* ext = dynamic_cast<TExtCond*>(DhNode(Alt, ridExtCondCalc).BaseData());
    ext->SetCalcStart(s.Start);
    ext->SetCalcEnd(EncodeDate(dh::Year + 1, 1, 1));

    DhAddSeries(Alt, QStringLiteral("Outdoor temperature"), dh::Outdoor, QStringLiteral("°C"), s.Outdoor);
    const TExtCondWeather& spot = DhAddSeries(Alt, QStringLiteral("Spot price"), dh::Spot, QStringLiteral("EUR/MWh"), s.Spot);

    TKVSubData& sites = DhNode(Alt, ridSitesDataCalc);
    if (sites.SubData().Count() == 0) throw std::runtime_error("the new project has no site");
    const uint32_t siteId = sites.SubData().Items(0).BaseData()->UniqueID();

    auto& gas = DhNewItem<TFuels>(Alt, DhNode(Alt, ridFuelDataCalc), 0, "TFuels", dh::Gas);
    const uint32_t gasId = gas.UniqueID();

    auto& town = DhNewItem<TDemandData>(Alt, DhNode(Alt, ridDemandCalc), int32_t(kHeatFuelID), "TDemandData",
                                      QStringLiteral("Town"));
    town.SetSiteID(siteId);
    town.SetWeatherDependend(false);
    // Entered as an hourly series (the form's time-series view, which also decides what is saved).
    town.SetShowAsTimeSeries(true);
    town.SetDemandInputType(ditTimeSeries);
    town.SetPowerUnitAsStr(QStringLiteral("MW"));
    town.SetDemands(DhHourlySeries(s.Demand));

    auto& market = DhNewItem<TPriorityPeriods>(Alt, DhNode(Alt, ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                             "TPriorityPeriods", QStringLiteral("Spot market"));
    market.SetMainMarketType(mmtWholesale);
    market.SetMarketType(mtSpotMarketUserDef);
    market.SetExternID(spot.UniqueID());

    std::vector<TEnergyPlant*> plants;
    const auto boiler = [&] {
        plants.push_back(&DhAddGasUnit(Alt, siteId, gasId, dh::Boiler, dh::BoilerGas, dh::BoilerHeat, 0));
    };
    const auto chp = [&] {
        plants.push_back(&DhAddGasUnit(Alt, siteId, gasId, dh::Chp, dh::ChpGas, dh::ChpHeat, dh::ChpElec));
        plants.back()->SetElectricityMarketID(market.UniqueID());
    };
    if (Options.BoilerFirst) {
        boiler();
        chp();
    } else {
        chp();
        boiler();
    }

    if (Options.WithStore) {
        auto& store = DhNewItem<TStStorageFuelData>(Alt, DhNode(Alt, ridStorageDataCalc), 0, "TStStorageFuelData",
                                                  QStringLiteral("Store"));
        store.SetSiteID(siteId);
        store.SetFuelId(kHeatFuelID);
        store.SetMaxCapacity(dh::StoreCapacity);
        store.SetPrimoStorage(0);
        store.SetIncludeLoss(false);
        // A heat store on the site's heat: the units put their heat into it where they
        // may (the unit form's "store" choice).
        for (TEnergyPlant* plant : plants) plant->State0()->SetAllowedStorage(kHeatFuelID, true);
    }

    // The operation strategy's default is the minimum of net production costs.
    auto* strategy = dynamic_cast<TStrategyData*>(DhNode(Alt, ridStrategyDataCalc).BaseData());
    if (!strategy || strategy->StrategyMode() != smMinimizeNPC) throw std::runtime_error("the strategy's default changed");
    if (Options.HighPriorityUnit >= 0)
        plants[Options.BoilerFirst == (Options.HighPriorityUnit == 0) ? 0 : 1]->SetAutoPrioType(aptHigh);
    if (!Options.UserPriorities.empty()) {
        strategy->SetStrategyMode(smUserDefined);
        // The priority table: the first unit named gets priority 1, the next 2.
        const QString names[] = {dh::Boiler, dh::Chp};
        for (TEnergyPlant* plant : plants)
            for (size_t k = 0; k < Options.UserPriorities.size(); ++k)
                if (plant->GetDataName() == names[Options.UserPriorities[k]])
                    plant->State0()->PrioritiesNew().SetItem(0, double(k + 1));
    }

    DhAddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"), QStringLiteral("Output(CHP;Electricity)"), 1,
               dh::Spot + QStringLiteral("(_)"));
    DhAddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"), QStringLiteral("Input(CHP;Boiler;Gas)"), dh::GasPrice,
               QString());
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

QJsonObject DistrictHeatingProblem(const TDistrictHeatingOptions& Options, const std::vector<int>& Order)
{
    const TDistrictHeatingSeries& s = DistrictHeatingSeries();
    QJsonObject p;
    p["start"] = QStringLiteral("%1-01-01").arg(dh::Year);
    p["demand"] = DhJsonArray(s.Demand);
    p["spot"] = DhJsonArray(s.Spot);
    p["gas_price"] = dh::GasPrice;
    p["units"] = QJsonArray{
        QJsonObject{{"name", dh::Boiler}, {"qmax", dh::BoilerHeat}, {"gas", 1 / dh::BoilerEfficiency}, {"elec", 0}},
        QJsonObject{{"name", dh::Chp}, {"qmax", dh::ChpHeat}, {"gas", dh::ChpGas / dh::ChpHeat}, {"elec", dh::ChpPowerToHeat}},
    };
    if (!Order.empty()) {
        p["mode"] = "order";
        QJsonArray o;
        for (int u : Order) o.append(u);
        p["order"] = o;
    } else if (Options.WithStore) {
        // A heat store on the site's heat node has no charging limit of its own.
        p["store"] = QJsonObject{{"capacity", dh::StoreCapacity}, {"power", 1e6}, {"end_empty", false}};
    }
    return p;
}

QJsonObject SolveDistrictHeatingReference(const QJsonObject& Problem, QString& Error)
{
    QProcess py;
    py.start(Python3(), {QStringLiteral("-I"), DataFile(QStringLiteral("plant_lp/plant_lp.py"))});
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
