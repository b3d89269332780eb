// Plants of the unit kinds built as a user makes them (a gas boiler, a heat and a cooling
// demand, an absorption chiller on the site's heat; an electrical chiller, a CHP unit, a
// user-defined unit or a heat exchanger of process heat beside it; an electrolyser for a
// hydrogen demand beside a hydrogen store), calculated by the program's test run on both
// paths against the least-cost dispatch of the same hours: every site's carriers close
// with the units' flows and what was not met. A census over the registers' kinds names
// the plant that compares each.
#include "document/KVMain.h"
#include "editors/ui/EUElectrolyzerFrm.h"
#include "editors/ui/EnergyMod.h"
#include "document/ui/KVMainDataForms.h"
#include "examples/EditorSteps.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "reports/results/ReportBalanceCheck.h"
#include "results/FuelImbalance.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/ECUsDatatypes.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/RejectionData.h"
#include "sites/SitesDataCalc.h"
#include "solvers/rOziDSolver.h"
#include "strategy/ui/MarketBaseForm.h"
#include "strategy/ui/Strategy.h"
#include "sites/StrategyData.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondWeather.h"
#include "tests/app/GeneratedPlant.h"
#include "tests/app/PlantFixture.h"
#include "tests/app/StartedProgram.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace kx {
namespace {

using namespace examples;

namespace ch {
inline constexpr int Year = 2025;
inline constexpr double AnnualHeat = 30000, GasPrice = 35, BoilerHeat = 12, BoilerEfficiency = 0.92;
inline constexpr double AbsorberHeat = 2.857, AbsorberCooling = 2;  // MW in, MW out
inline constexpr double ChillerElec = 1, ChillerCooling = 3;  // MW in, MW out
inline constexpr double ChpHeat = 4, ChpElec = 3.6, ChpGas = 8.6;  // MW
inline constexpr double OwnHeat = 3, OwnEfficiency = 0.97;            // MW, the user-defined unit
inline constexpr double ProcessHeat = 1.5, ExchangerOut = 2, ExchangerEfficiency = 0.95;  // MW
inline constexpr double ProcessBoilerHeat = 6, ProcessBoilerEfficiency = 0.98;           // MW
inline constexpr double TrigenCooling = 3, TrigenElec = 3.6, TrigenGas = 8.6, CoolingDump = 4;  // MW
inline constexpr double ColdStoreCapacity = 10, ColdStorePower = 1, ColdStoreEfficiency = 0.95;  // MWh, MW
inline constexpr double JointHeat = 1, JointCooling = 1;  // MW, the user-defined unit of heat and cooling
inline const QString Boiler = QStringLiteral("Boiler"), Absorber = QStringLiteral("Absorption chiller"),
                     Chiller = QStringLiteral("Electrical chiller"), Chp = QStringLiteral("CHP"),
                     Own = QStringLiteral("Own unit"), Exchanger = QStringLiteral("Heat exchanger"),
                     ProcessBoiler = QStringLiteral("Process boiler"), ProcessChp = QStringLiteral("Process CHP"),
                     Trigen = QStringLiteral("Gas engine with chiller"), GasMarket = QStringLiteral("Gas market"),
                     Joint = QStringLiteral("Heat and cooling unit");
}  // namespace ch

struct TChillerYear {
    int ExitCode = -1;
    QStringList Messages;
    std::map<QString, std::map<uint32_t, double>> Out, In;  // per unit and carrier, MWh
    std::map<uint32_t, double> Demand, NotMet;               // per carrier, MWh
    double Cost = 0;
    QStringList ReportBreaks;
    QStringList Log;  // the calculation log's lines
    double StoreIn = 0, StoreOut = 0;  // the cold store's, MWh
    // Per unit: the gas it burnt (MWh) and its electricity in and out in each hour (MW).
    std::map<QString, double> Gas;
    std::map<QString, std::vector<double>> HourlyElecIn, HourlyElecOut;
};

struct TChillerPlant {
    int MilpSolver = -1;
    bool Absorber = true;    // the absorption chiller beside the boiler
    bool Electrical = false;  // an electrical chiller on the spot market
    bool Chp = false;         // a CHP unit selling on the spot market beside the boiler
    bool UserDefined = false;  // a small user-defined gas unit, more efficient than the boiler
    // A process heat demand and a gas boiler of process heat, whose heat exchanger gives
    // the site heat cheaper than the boiler of heat.
    bool ProcessHeat = false;
    // ... and in place of the heat exchanger a CHP unit of process heat selling on the spot
    // market, beside a process heat rejection unit it may reject to by this strategy
    // (a TBlowOffStrategy; -1: none of these).
    int ProcessChpRejection = -1;
    // ... or that CHP unit beside the process boiler and the heat exchanger, with no
    // rejection unit.
    bool ProcessChp = false;
    // A user-defined gas engine whose waste heat drives a chiller (power and cooling),
    // selling on the spot market, beside a cooling rejection unit it may reject to by
    // this strategy (-1: none of these).
    int CoolingRejection = -1;
    // The gas bought on a resource market of gas, the payment on its import, in place of
    // a payment on the units' gas input.
    bool GasMarket = false;
    // Both balancing markets of electricity beside the spot market.
    bool Balancing = false;
    // ... and the offices' cooling beside it, which no unit of that plant makes.
    bool CoolingWithoutChiller = false;
    // A cold store with charging limits (ch::ColdStoreCapacity MWh, ch::ColdStorePower MW in
    // and out, the editor's efficiencies) that the electrical chiller may fill.
    bool ColdStore = false;
    // A user-defined gas unit making heat and cooling (ch::JointHeat, ch::JointCooling at
    // full load) from this much gas (MW; 0: none).
    double JointGas = 0;
    // ... and no boiler: that unit is the site's only heat.
    bool WithoutBoiler = false;
    // The operation strategy chosen in the strategy editor (a TStrategyMode; -1: the new
    // project's, untouched), and under user-defined priorities the units in the order the
    // user ranks them (priority 1 first).
    int Strategy = -1;
    QStringList Priorities{};
    // The payment window's payments (gas, power sale, the chiller's electricity); without
    // them nothing prices the units.
    bool Payments = true;
};

// The strategy editor opened on the project, Mode's choice clicked and, under
// user-defined priorities, the ranks typed into its table, then closed.
void ChooseStrategy(TKVMain& Alt, TStrategyMode Mode, const QStringList& Ranked)
{
    SetCurrentKVMain(&Alt);
    auto* f = dynamic_cast<TStrategy*>(GetOrCreateDataForm(Alt, QStringLiteral("TStrategy")));
    if (!f) throw std::runtime_error("no strategy editor");
    f->TKVBaseForm::SetData(Alt.SubDataById(ridStrategyDataCalc)->BaseData());
    f->GetData();
    if (f->rgOperationStrategy->buttons().size() != EnumInfo<TStrategyMode>().Count())
        throw std::runtime_error("the strategy editor's choices are not the strategies");
    QAbstractButton* choice = f->rgOperationStrategy->button(int(Mode));
    if (!choice) throw std::runtime_error("the strategy editor offers no such strategy");
    choice->setChecked(true);
    f->rgOperationStrategyClick();
    if (Mode == smUserDefined)
        for (int i = 0; i < f->tvPrio->rowCount(); ++i) {
            const qsizetype rank = Ranked.indexOf(f->tvPrio->item(i, 0)->text());
            if (rank < 0) throw std::runtime_error("a unit of the table has no rank");
            f->tvPrio->item(i, 1)->setText(QString::number(rank + 1));
        }
    if (!f->CheckDataBeforeClose()) throw std::runtime_error("the strategy editor refused the close");
    f->Editing = true;
    f->SetData();
}

std::vector<double> CoolingDemand(const examples::TPlantYear& Y)
{
    std::vector<double> d;
    for (size_t h = 0; h < Y.Outdoor.size(); ++h) d.push_back(std::max(0.0, 0.12 * (Y.Outdoor[h] - 8)));
    return d;
}

void BuildChillerPlant(TKVMain& Alt, const TChillerPlant& P)
{
    using namespace examples;
    const TPlantYear y = PlantYear(ch::Year);
    const TExtCondWeather& spot = StartPlantProject(Alt, y);
    const uint32_t site = FirstSiteId(Alt);
    const uint32_t gas = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", plant::Gas).UniqueID();
    AddHeatDemand(Alt, y.Start, site, QStringLiteral("Town"), HeatDemand(y.Outdoor, 0.5, ch::AnnualHeat));
    // The offices' cooling, unless the plant is the dairy's CHP unit (no chiller then).
    if (P.ProcessChpRejection < 0 || P.CoolingWithoutChiller) {
        auto& cooling = NewItem<TDemandData>(Alt, Node(Alt, ridDemandCalc), int32_t(kCoolingFuelID), "TDemandData",
                                             QStringLiteral("Offices"));
        cooling.SetSiteID(site);
        cooling.SetWeatherDependend(false);
        cooling.SetShowAsTimeSeries(true);
        cooling.SetDemandInputType(ditTimeSeries);
        cooling.SetPowerUnitAsStr(QStringLiteral("MW"));
        const std::vector<double> c = CoolingDemand(y);
        TTimeValue series;
        for (size_t h = 0; h < c.size(); ++h) series.InsertTimeValue(y.Start + double(h) / 24, c[h]);
        series.InsertTimeValue(y.Start + double(c.size()) / 24, c.back());
        cooling.SetDemands(series);
    }
    if (!P.WithoutBoiler)
        AddUnit(Alt, site, puBoiler, ch::Boiler, plant::Gas, gas, ch::BoilerHeat / ch::BoilerEfficiency,
                ch::BoilerHeat, nullptr);
    if (P.Absorber) {
        TEnergyPlant& a = NewUnit(Alt, site, puAbsorpCool, ch::Absorber);
        TPowerCurve& pc = a.State0()->PowerCurve().Items(0);
        AddCurveEntry(pc, QStringLiteral("Heat"), ch::AbsorberHeat, 0);
        AddCurveEntry(pc, QStringLiteral("Cooling"), 0, ch::AbsorberCooling);
        a.UpdateEnergyTypeFuelDic(false);
    }
    if (P.UserDefined)
        AddUnit(Alt, site, puUserDefined, ch::Own, plant::Gas, gas, ch::OwnHeat / ch::OwnEfficiency, ch::OwnHeat,
                nullptr);
    if (P.ProcessHeat) {
        const TFuelDataCalc* fuels = GetFuelDataCalc();
        const QString process = fuels ? fuels->UidToDataName(kProcHeatFuelID) : QString();
        auto& d = NewItem<TDemandData>(Alt, Node(Alt, ridDemandCalc), int32_t(kProcHeatFuelID), "TDemandData",
                                       QStringLiteral("Dairy"));
        d.SetSiteID(site);
        d.SetWeatherDependend(false);
        d.SetShowAsTimeSeries(true);
        d.SetDemandInputType(ditTimeSeries);
        d.SetPowerUnitAsStr(QStringLiteral("MW"));
        TTimeValue flat;
        flat.InsertTimeValue(y.Start, ch::ProcessHeat);
        flat.InsertTimeValue(y.End, ch::ProcessHeat);
        d.SetDemands(flat);
        TEnergyPlant& b = NewUnit(Alt, site, puBoiler, ch::ProcessBoiler);
        TPowerCurve& bc = b.State0()->PowerCurve().Items(0);
        AddCurveEntry(bc, plant::Gas, ch::ProcessBoilerHeat / ch::ProcessBoilerEfficiency, 0);
        AddCurveEntry(bc, process, 0, ch::ProcessBoilerHeat);
        b.State0()->FuelInputIDs().SetItem(0, gas);
        b.State0()->FuelOutputIDs().SetItem(0, kProcHeatFuelID);
        b.UpdateEnergyTypeFuelDic(false);
        if (P.ProcessChpRejection < 0) {
            TEnergyPlant& x = NewUnit(Alt, site, puHeatExchanger, ch::Exchanger);
            TPowerCurve& pc = x.State0()->PowerCurve().Items(0);
            AddCurveEntry(pc, process, ch::ExchangerOut / ch::ExchangerEfficiency, 0);
            AddCurveEntry(pc, QStringLiteral("Heat"), 0, ch::ExchangerOut);
            x.UpdateEnergyTypeFuelDic(false);
        } else {
            // As the "Rejection units" menu's "Process heat rejection" makes it.
            auto& r = NewItem<TEnergyPlant>(Alt, Node(Alt, ridEnergyPlantCalc), 20, "TEnergyPlant",
                                            QStringLiteral("Process heat rejection"), QStringLiteral("TEUBlowOff"));
            r.SetSiteID(site);
            r.RejectionData().SetFuelID(kProcHeatFuelID);
            r.RejectionData().SetRejectionPowerUnitStr(QStringLiteral("MW"));
            r.RejectionData().SetBlowOffCapacity(float(ch::ChpHeat));
            EditedInWindow(Alt, r);
        }
        if (P.ProcessChpRejection >= 0 || P.ProcessChp) {
            TEnergyPlant& c = NewUnit(Alt, site, puCHP, ch::ProcessChp);
            TPowerCurve& cc = c.State0()->PowerCurve().Items(0);
            AddCurveEntry(cc, plant::Gas, ch::ChpGas, 0);
            AddCurveEntry(cc, process, 0, ch::ChpHeat);
            AddCurveEntry(cc, QStringLiteral("Electricity"), 0, ch::ChpElec);
            cc.SetColumnValue(pvElProd, float(ch::ChpElec));
            c.State0()->FuelInputIDs().SetItem(0, gas);
            c.State0()->FuelOutputIDs().SetItem(0, kProcHeatFuelID);
            c.UpdateEnergyTypeFuelDic(false);
            if (P.ProcessChpRejection >= 0) c.SetProcHeatBlowOffStrategy(TBlowOffStrategy(P.ProcessChpRejection));
        }
    }
    if (P.CoolingRejection >= 0) {
        // As the "Rejection units" menu's "Cooling rejection" makes it.
        auto& r = NewItem<TEnergyPlant>(Alt, Node(Alt, ridEnergyPlantCalc), 20, "TEnergyPlant",
                                        QStringLiteral("Cooling rejection"), QStringLiteral("TEUBlowOff"));
        r.SetSiteID(site);
        r.RejectionData().SetFuelID(kCoolingFuelID);
        r.RejectionData().SetRejectionPowerUnitStr(QStringLiteral("MW"));
        r.RejectionData().SetBlowOffCapacity(float(ch::CoolingDump));
        EditedInWindow(Alt, r);
        TEnergyPlant& t = NewUnit(Alt, site, puUserDefined, ch::Trigen);
        TPowerCurve& tc = t.State0()->PowerCurve().Items(0);
        AddCurveEntry(tc, plant::Gas, ch::TrigenGas, 0);
        AddCurveEntry(tc, QStringLiteral("Cooling"), 0, ch::TrigenCooling);
        AddCurveEntry(tc, QStringLiteral("Electricity"), 0, ch::TrigenElec);
        t.State0()->FuelInputIDs().SetItem(0, gas);
        t.UpdateEnergyTypeFuelDic(false);
        t.SetCoolingBlowOffStrategy(TBlowOffStrategy(P.CoolingRejection));
    }
    if (P.JointGas > 0)
        AddUnit(Alt, site, puUserDefined, ch::Joint, plant::Gas, gas, P.JointGas, ch::JointHeat,
                [](TEnergyPlant&, TPowerCurve& pc) { AddCurveEntry(pc, QStringLiteral("Cooling"), 0, ch::JointCooling); });
    if (P.GasMarket) {
        // As the markets' "Add market" menu's "Resource market" makes it, for the gas.
        TKVBaseData* m = AddMarket(Alt, Node(Alt, ridPriorityPeriodsCalc), amResourceMarket, gas);
        if (!m) throw std::runtime_error("the resource market was not made");
        Alt.SetName(Alt.GetSubData(m), ch::GasMarket, false, false, true);
    }
    const bool processChp = P.ProcessChpRejection >= 0 || P.ProcessChp;
    const TPriorityPeriods* market = P.Electrical || P.Chp || processChp || P.CoolingRejection >= 0
                                         ? &AddSpotMarket(Alt, spot)
                                         : nullptr;
    if (P.Balancing)
        for (const TAddMarketCommand c : {amUpwardRegulation, amDownwardRegulation}) {
            // Each with its own price series, chosen in its window: the spot price 10 EUR/MWh
            // above (upward) or below (downward).
            auto* m = dynamic_cast<TPriorityPeriods*>(
                AddMarket(Alt, Node(Alt, ridPriorityPeriodsCalc), c, kElectricityFuelID));
            if (!m) throw std::runtime_error("the balancing market was not made");
            const bool up = c == amUpwardRegulation;
            std::vector<double> price = y.Spot;
            for (double& v : price) v += up ? 10 : -10;
            m->SetExternID(AddHourlySeries(Alt, y.Start, up ? QStringLiteral("Upward price") : QStringLiteral("Downward price"),
                                           up ? QStringLiteral("UPR") : QStringLiteral("DNR"), QStringLiteral("EUR/MWh"),
                                           price)
                               .UniqueID());
        }
    if (P.CoolingRejection >= 0)
        for (int32_t i = 0; i < Node(Alt, ridEnergyPlantCalc).SubData().Count(); ++i)
            if (auto* u = dynamic_cast<TEnergyPlant*>(Node(Alt, ridEnergyPlantCalc).SubData().Items(i).BaseData());
                u && u->GetDataName() == ch::Trigen)
                u->SetElectricityMarketID(market->UniqueID());
    if (processChp) {
        for (int32_t i = 0; i < Node(Alt, ridEnergyPlantCalc).SubData().Count(); ++i)
            if (auto* u = dynamic_cast<TEnergyPlant*>(Node(Alt, ridEnergyPlantCalc).SubData().Items(i).BaseData());
                u && u->GetDataName() == ch::ProcessChp)
                u->SetElectricityMarketID(market->UniqueID());
    }
    if (P.Chp) {
        TEnergyPlant& u = AddUnit(Alt, site, puCHP, ch::Chp, plant::Gas, gas, ch::ChpGas, ch::ChpHeat,
                                  [](TEnergyPlant&, TPowerCurve& pc) {
                                      AddCurveEntry(pc, QStringLiteral("Electricity"), 0, ch::ChpElec);
                                      pc.SetColumnValue(pvElProd, float(ch::ChpElec));
                                  });
        u.SetElectricityMarketID(market->UniqueID());
    }
    if (P.Electrical) {
        TEnergyPlant& e = NewUnit(Alt, site, puElectricalCool, ch::Chiller);
        TPowerCurve& pc = e.State0()->PowerCurve().Items(0);
        AddCurveEntry(pc, QStringLiteral("Electricity"), ch::ChillerElec, 0);
        AddCurveEntry(pc, QStringLiteral("Cooling"), 0, ch::ChillerCooling);
        e.SetElectricityMarketID(market->UniqueID());
        e.UpdateEnergyTypeFuelDic(false);
        if (P.ColdStore) {
            // The storage list's store, its carrier chosen as cooling, and the chiller's
            // "store" choice of its unit form.
            TStStorageFuelData& s = AddHeatStore(Alt, site, ch::ColdStoreCapacity, ch::ColdStorePower);
            s.SetFuelId(kCoolingFuelID);
            e.State0()->SetAllowedStorage(kCoolingFuelID, true);
        }
    }
    DefaultStrategy(Alt);
    // The payment window's default for a purchase on a market is the market's import.
    QStringList gasUnits;
    if (!P.WithoutBoiler) gasUnits << ch::Boiler;
    if (P.Chp) gasUnits << ch::Chp;
    if (P.UserDefined) gasUnits << ch::Own;
    if (P.JointGas > 0) gasUnits << ch::Joint;
    if (P.ProcessHeat) gasUnits << ch::ProcessBoiler;
    if (processChp) gasUnits << ch::ProcessChp;
    if (P.CoolingRejection >= 0) gasUnits << ch::Trigen;
    if (P.Payments) AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
               P.GasMarket ? QStringLiteral("Import(%1)").arg(ch::GasMarket)
                           : QStringLiteral("Input(%1;%2)").arg(gasUnits.join(QLatin1Char(';')), plant::Gas),
               ch::GasPrice, QString());
    if (P.Payments && (P.Chp || processChp || P.CoolingRejection >= 0))
        AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"),
                   QStringLiteral("Output(%1;Electricity)")
                       .arg(P.Chp ? ch::Chp : P.CoolingRejection >= 0 ? ch::Trigen : ch::ProcessChp),
                   1, plant::Spot + QStringLiteral("(_)"));
    if (P.Payments && P.Electrical)
        AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Electricity purchase"),
                   QStringLiteral("Input(%1;Electricity)").arg(ch::Chiller), 1, plant::Spot + QStringLiteral("(_)"));
    if (P.MilpSolver >= 0) {
        GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
        GetProjectIDCalc()->GetData()->SetSolverEngine(TKxSolverEngine(P.MilpSolver));
    }
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    if (P.Strategy >= 0) ChooseStrategy(Alt, TStrategyMode(P.Strategy), P.Priorities);
    DrawPlantDiagram(Alt);
}

class ChillerPlant : public test::TPlantProgramTest {
protected:
    ChillerPlant() : TPlantProgramTest(QStringLiteral("chillerplant")) {}

    TChillerYear Calculate(const TChillerPlant& P)
    {
        const QString file =
            NextProject(QStringLiteral("Chiller"), [&](TKVMain& Alt) { BuildChillerPlant(Alt, P); });
        TChillerYear r;
        RunQuantTest(file, r.Messages, [&r](int ExitCode) {
            r.ExitCode = ExitCode;
            TKVMain* alt = CalculatedProject(r.Messages);
            if (!alt || ExitCode != 0) return;
            TRootDataRegister& reg = alt->RootDataRegister();
            auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
            auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
            auto* demands = static_cast<TDemandCalc*>(reg.GetFromId(ridDemandCalc));
            if (!units || !fuels || !demands) return;
            for (const uint32_t id : {kHeatFuelID, kProcHeatFuelID, kCoolingFuelID, kElectricityFuelID}) {
                const int32_t f = fuels->UIDToNdx(id);
                for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
                    for (int32_t m = 0; m < 12; ++m) {
                        r.Out[units->GetProdUnit(u)->GetDataName()][id] += units->GetMFuelProduction2(m, u, f, fctAll);
                        r.In[units->GetProdUnit(u)->GetDataName()][id] += units->GetMFuelConsumption2(m, u, f, fctAll);
                    }
                if (TDemandData* d = demands->GetData(id, 0))
                    for (int32_t m = 0; m < 12; ++m) r.Demand[id] += d->MDemand().GetItem(m, 0);
                if (TSitesDataCalc* sites = GetSitesDataCalc())
                    for (int32_t x = 0; x < sites->SiteListCount(); ++x)
                        if (const TTimeValue* t = GetMissingDemand(id, 0, x)) r.NotMet[id] += t->Total();
            }
            const examples::TPlantYear year = examples::PlantYear(ch::Year);
            const int32_t gas = fuels->UIDToNdx(fuels->DataNameToUid(examples::plant::Gas));
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
                const QString name = units->GetProdUnit(u)->GetDataName();
                for (int32_t m = 0; m < 12 && gas >= 0; ++m) r.Gas[name] += units->GetMFuelConsumption2(m, u, gas, fctAll);
                const TTimeValue* in = units->AGetPowerInputTimeSeries2(u, QStringLiteral("Electricity"), 0);
                const TTimeValue* out = units->AGetPowerOutputTimeSeries2(u, QStringLiteral("Electricity"), 0);
                for (size_t h = 0; h < year.Spot.size(); ++h) {
                    const TDateTime mid = year.Start + (double(h) + 0.5) / 24;
                    r.HourlyElecIn[name].push_back(in ? in->Value(mid) : 0.0);
                    r.HourlyElecOut[name].push_back(out ? out->Value(mid) : 0.0);
                }
            }
            r.Cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            r.ReportBreaks = ReportBalanceBreaks();
            r.Log = GetProjectIDCalc()->GetData()->CalcLogSLWarnings();
            if (auto* stores = static_cast<TStorageDataCalc*>(reg.GetFromId(ridStorageDataCalc)))
                if (TStStorageFuelData* s = stores->GetStore(0, 0, kCoolingFuelID))
                    for (int32_t m = 0; m < 12; ++m) {
                        r.StoreIn += s->GetMInput().GetItem(m);
                        r.StoreOut += s->GetMOutput().GetItem(m);
                    }
        });
        return r;
    }
};

// The checks every chiller plant's year passes first: the messages printed, the run
// ended well, the report's balances close, and no heat or cooling is left unmet.
void ExpectYearRanAndMetAll(const TChillerYear& Y, const std::string& Path)
{
    for (const QString& m : Y.Messages) std::printf("  message: %s\n", qPrintable(m));
    ASSERT_EQ(Y.ExitCode, 0) << Path;
    EXPECT_TRUE(Y.ReportBreaks.isEmpty()) << Path << ": " << Y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
    const auto notMet = [&Y](uint32_t Id) {
        const auto it = Y.NotMet.find(Id);
        return it == Y.NotMet.end() ? 0.0 : it->second;
    };
    EXPECT_NEAR(notMet(kHeatFuelID) + notMet(kCoolingFuelID), 0.0, 1e-3) << Path;
}

// The units of the least-cost dispatch of heat and cooling (tests/data/plant_lp/chain_lp.py).
const QString LpHeat = QStringLiteral("heat"), LpCooling = QStringLiteral("cooling");

QJsonObject LpBoiler()
{
    return {{"name", ch::Boiler}, {"makes", LpHeat}, {"qmax", ch::BoilerHeat}, {"gas", 1 / ch::BoilerEfficiency}};
}

QJsonObject LpChiller()
{
    return {{"name", ch::Chiller}, {"makes", LpCooling}, {"qmax", ch::ChillerCooling}, {"gas", 0},
            {"elec", -ch::ChillerElec / ch::ChillerCooling}};
}

QJsonObject LpAbsorber()
{
    return {{"name", ch::Absorber}, {"makes", LpCooling}, {"qmax", ch::AbsorberCooling}, {"gas", 0},
            {"takes", QJsonObject{{LpHeat, ch::AbsorberHeat / ch::AbsorberCooling}}}};
}

QJsonObject LpChp()
{
    return {{"name", ch::Chp}, {"makes", LpHeat}, {"qmax", ch::ChpHeat}, {"gas", ch::ChpGas / ch::ChpHeat},
            {"elec", ch::ChpElec / ch::ChpHeat}};
}

// The least-cost year of the town's heat and the offices' cooling from Units.
struct TChainOptimum {
    double Cost = 0;
    std::map<QString, double> Made;  // per unit, MWh of what it makes
};

bool SolveChain(const examples::TPlantYear& Year, const std::vector<double>& Cooling, const QJsonArray& Units,
                TChainOptimum& Best)
{
    const QJsonObject problem{
        {"spot", test::JsonArray(Year.Spot)},
        {"gas_price", ch::GasPrice},
        {"demands", QJsonObject{{LpHeat, test::JsonArray(examples::HeatDemand(Year.Outdoor, 0.5, ch::AnnualHeat))},
                                {LpCooling, test::JsonArray(Cooling)}}},
        {"units", Units}};
    QString error;
    const QJsonObject best = test::SolveReference(QStringLiteral("plant_lp/chain_lp.py"), problem, error);
    if (!error.isEmpty()) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    Best.Cost = best["cost"].toDouble();
    for (const QJsonValue& v : best["units"].toArray())
        Best.Made[v.toObject()["name"].toString()] = v.toObject()["made"].toDouble();
    return true;
}

TEST_F(ChillerPlant, AnAbsorptionChillerTakesItsHeatFromTheBoilerOnBothPaths)
{
    // The boiler is the only source of heat: the least-cost year burns gas for the town's
    // heat and for the chiller's, the cooling over the chiller's COP.
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    double cooling = 0;
    for (const double c : CoolingDemand(year)) cooling += c;
    const double chillerHeat = cooling * ch::AbsorberHeat / ch::AbsorberCooling;
    const double optimum = (ch::AnnualHeat + chillerHeat) / ch::BoilerEfficiency * ch::GasPrice;
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerYear y = Calculate({solver, true, false});
        const std::string path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f)\n", path.c_str(), y.ExitCode, y.Cost, optimum);
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        const double boiler = y.Out[ch::Boiler][kHeatFuelID], taken = y.In[ch::Absorber][kHeatFuelID];
        std::printf("  boiler %.1f MWh heat, chiller %.1f MWh heat in, %.1f MWh cooling; not met: heat %.1f, "
                    "cooling %.1f\n",
                    boiler, taken, y.Out[ch::Absorber][kCoolingFuelID], y.NotMet[kHeatFuelID], y.NotMet[kCoolingFuelID]);
        EXPECT_NEAR(y.Demand[kHeatFuelID], ch::AnnualHeat, 1e-3 * ch::AnnualHeat) << path;
        EXPECT_NEAR(y.Demand[kCoolingFuelID], cooling, 1e-3 * cooling) << path;
        // Every MWh of heat the town and the chiller take is the boiler's.
        EXPECT_NEAR(boiler, y.Demand[kHeatFuelID] + taken - y.NotMet[kHeatFuelID], 1e-4 * boiler) << path;
        EXPECT_NEAR(y.NotMet[kHeatFuelID], 0.0, 1e-3) << path;
        EXPECT_NEAR(y.NotMet[kCoolingFuelID], 0.0, 1e-3) << path;
        EXPECT_NEAR(taken, chillerHeat, 1e-3 * chillerHeat) << path;
        EXPECT_NEAR(y.Cost, optimum, 1e-4 * optimum) << path;
    }
}

TEST_F(ChillerPlant, AUserDefinedUnitMeetsTheHeatFirstAsFarAsItsCapacityGoes)
{
    // A user-defined gas unit, more efficient than the boiler and smaller: the least-cost
    // year runs it up to its capacity in every hour and the boiler for the rest, of the
    // town's heat and the absorption chiller's.
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> c = CoolingDemand(year);
    const std::vector<double> town = examples::HeatDemand(year.Outdoor, 0.5, ch::AnnualHeat);
    double optimum = 0, own = 0;
    for (size_t h = 0; h < c.size(); ++h) {
        const double heat = town[h] + c[h] * ch::AbsorberHeat / ch::AbsorberCooling;
        const double first = std::min(heat, ch::OwnHeat);
        own += first;
        optimum += (first / ch::OwnEfficiency + (heat - first) / ch::BoilerEfficiency) * ch::GasPrice;
    }
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerPlant plant{solver, true, false};
        plant.UserDefined = true;
        TChillerYear y = Calculate(plant);
        const std::string path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f), own unit %.1f MWh (optimum %.1f)\n", path.c_str(),
                    y.ExitCode, y.Cost, optimum, y.Out[ch::Own][kHeatFuelID], own);
        ASSERT_NO_FATAL_FAILURE(ExpectYearRanAndMetAll(y, path));
        EXPECT_NEAR(y.Out[ch::Own][kHeatFuelID], own, 5e-3 * own) << path;
        EXPECT_NEAR(y.Cost, optimum, 5e-3 * optimum) << path;
        EXPECT_GE(y.Cost, optimum * (1 - 1e-6)) << path;
    }
}

TEST_F(ChillerPlant, AHeatExchangerGivesHeatFromTheProcessHeatWhereThatIsCheaper)
{
    // The process boiler (98 %) through the heat exchanger (95 %) burns less gas for the
    // site's heat than the boiler of heat (92 %): the least-cost year gives the town's and
    // the chiller's heat through the exchanger up to its capacity in every hour, the rest
    // from the boiler, and the dairy's process heat from the process boiler.
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> c = CoolingDemand(year);
    const std::vector<double> town = examples::HeatDemand(year.Outdoor, 0.5, ch::AnnualHeat);
    double optimum = 0, exchanged = 0;
    for (size_t h = 0; h < c.size(); ++h) {
        const double heat = town[h] + c[h] * ch::AbsorberHeat / ch::AbsorberCooling;
        const double x = std::min(heat, ch::ExchangerOut);
        exchanged += x;
        optimum += ((ch::ProcessHeat + x / ch::ExchangerEfficiency) / ch::ProcessBoilerEfficiency +
                    (heat - x) / ch::BoilerEfficiency) * ch::GasPrice;
    }
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerPlant plant{solver, true, false};
        plant.ProcessHeat = true;
        TChillerYear y = Calculate(plant);
        const std::string path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f), exchanger %.1f MWh heat (optimum %.1f); not met: "
                    "heat %.1f, process heat %.1f\n",
                    path.c_str(), y.ExitCode, y.Cost, optimum, y.Out[ch::Exchanger][kHeatFuelID], exchanged,
                    y.NotMet[kHeatFuelID], y.NotMet[kProcHeatFuelID]);
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        EXPECT_NEAR(y.NotMet[kHeatFuelID] + y.NotMet[kProcHeatFuelID] + y.NotMet[kCoolingFuelID], 0.0, 1e-3) << path;
        EXPECT_GE(y.Cost, optimum * (1 - 1e-6)) << path;
        EXPECT_NEAR(y.Out[ch::Exchanger][kHeatFuelID], exchanged, 5e-3 * exchanged) << path;
        EXPECT_NEAR(y.Cost, optimum, 5e-3 * optimum) << path;
    }
}

TEST_F(ChillerPlant, AHeatExchangerOnACHPUnitsProcessHeatRunsWhereTheChainIsCheapest)
{
    // Beside the process boiler a CHP unit of process heat sells its power: in each hour
    // the exchanger's process heat costs what the cheaper of the two makes it for, below
    // zero where power pays for the CHP unit's gas. The least-cost dispatch of both
    // carriers on HiGHS (tests/data/plant_lp/chain_lp.py).
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> c = CoolingDemand(year);
    std::vector<double> heat = examples::HeatDemand(year.Outdoor, 0.5, ch::AnnualHeat);
    for (size_t h = 0; h < heat.size(); ++h) heat[h] += c[h] * ch::AbsorberHeat / ch::AbsorberCooling;
    const QString heatName = QStringLiteral("heat"), process = QStringLiteral("process heat");
    QJsonObject problem{
        {"spot", test::JsonArray(year.Spot)},
        {"gas_price", ch::GasPrice},
        {"demands", QJsonObject{{heatName, test::JsonArray(heat)},
                                {process, test::JsonArray(std::vector<double>(heat.size(), ch::ProcessHeat))}}}};
    problem["units"] = QJsonArray{
        QJsonObject{{"name", ch::Boiler}, {"makes", heatName}, {"qmax", ch::BoilerHeat},
                    {"gas", 1 / ch::BoilerEfficiency}},
        QJsonObject{{"name", ch::ProcessBoiler}, {"makes", process}, {"qmax", ch::ProcessBoilerHeat},
                    {"gas", 1 / ch::ProcessBoilerEfficiency}},
        QJsonObject{{"name", ch::ProcessChp}, {"makes", process}, {"qmax", ch::ChpHeat},
                    {"gas", ch::ChpGas / ch::ChpHeat}, {"elec", ch::ChpElec / ch::ChpHeat}},
        QJsonObject{{"name", ch::Exchanger}, {"makes", heatName}, {"qmax", ch::ExchangerOut}, {"gas", 0},
                    {"takes", QJsonObject{{process, 1 / ch::ExchangerEfficiency}}}}};
    QString error;
    const QJsonObject best = test::SolveReference(QStringLiteral("plant_lp/chain_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble();
    std::map<QString, double> made;
    for (const QJsonValue& v : best["units"].toArray()) made[v.toObject()["name"].toString()] = v.toObject()["made"].toDouble();
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerPlant plant{solver, true, false};
        plant.ProcessHeat = true;
        plant.ProcessChp = true;
        TChillerYear y = Calculate(plant);
        const std::string path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f, %+.3f %%), exchanger %.1f MWh (optimum %.1f), CHP %.1f "
                    "(optimum %.1f), process boiler %.1f (optimum %.1f)\n",
                    path.c_str(), y.ExitCode, y.Cost, optimum, 100 * (y.Cost - optimum) / optimum,
                    y.Out[ch::Exchanger][kHeatFuelID], made[ch::Exchanger], y.Out[ch::ProcessChp][kProcHeatFuelID],
                    made[ch::ProcessChp], y.Out[ch::ProcessBoiler][kProcHeatFuelID], made[ch::ProcessBoiler]);
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        EXPECT_NEAR(y.NotMet[kHeatFuelID] + y.NotMet[kProcHeatFuelID] + y.NotMet[kCoolingFuelID], 0.0, 1e-3) << path;
        for (const QString& unit : {ch::Exchanger, ch::ProcessChp, ch::ProcessBoiler}) {
            const uint32_t carrier = unit == ch::Exchanger ? kHeatFuelID : kProcHeatFuelID;
            EXPECT_NEAR(y.Out[unit][carrier], made[unit], 5e-3 * std::max(made[unit], 100.0)) << path << ": " << qPrintable(unit);
        }
        EXPECT_NEAR(y.Cost, optimum, 5e-3 * std::abs(optimum)) << path;
        EXPECT_GE(y.Cost, optimum - 1e-6 * std::abs(optimum)) << path;
    }
}

TEST_F(ChillerPlant, ACHPUnitOfProcessHeatRejectsWhatTheDairyDoesNotTakeWherePowerPays)
{
    // The dairy takes 1.5 MW; the CHP unit makes 4 MW of process heat with its power, so
    // it runs for the spot price only by rejecting the rest (up to 4 MW). The least-cost
    // dispatch of the process heat node on HiGHS; the town's heat comes from its boiler.
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> town = examples::HeatDemand(year.Outdoor, 0.5, ch::AnnualHeat);
    double townCost = 0;
    for (double d : town) townCost += d / ch::BoilerEfficiency * ch::GasPrice;
    QJsonObject problem{{"spot", test::JsonArray(year.Spot)},
                        {"gas_price", ch::GasPrice},
                        {"demand", test::JsonArray(std::vector<double>(year.Spot.size(), ch::ProcessHeat))},
                        {"dump_capacity", ch::ChpHeat}};
    problem["units"] = QJsonArray{
        QJsonObject{{"name", ch::ProcessBoiler},
                    {"qmax", ch::ProcessBoilerHeat},
                    {"gas", 1 / ch::ProcessBoilerEfficiency},
                    {"elec", 0}},
        QJsonObject{{"name", ch::ProcessChp}, {"qmax", ch::ChpHeat}, {"gas", ch::ChpGas / ch::ChpHeat},
                    {"elec", ch::ChpElec / ch::ChpHeat}}};
    QString error;
    const QJsonObject best = test::SolveReference(QStringLiteral("plant_lp/site_power_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble() + townCost;
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerPlant plant{solver, false, false};
        plant.ProcessHeat = true;
        plant.ProcessChpRejection = bosAll;
        TChillerYear y = Calculate(plant);
        const std::string path = solver < 0 ? "priority path" : "CBC";
        const double chp = y.Out[ch::ProcessChp][kProcHeatFuelID];
        const double rejected = chp + y.Out[ch::ProcessBoiler][kProcHeatFuelID] - y.Demand[kProcHeatFuelID];
        double bestChp = 0;
        for (const QJsonValue& v : best["units"].toArray())
            if (v.toObject()["name"].toString() == ch::ProcessChp) bestChp = v.toObject()["heat"].toDouble();
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f), CHP %.1f MWh process heat (optimum %.1f), rejected "
                    "%.1f (optimum %.1f)\n",
                    path.c_str(), y.ExitCode, y.Cost, optimum, chp, bestChp, rejected, best["rejected"].toDouble());
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        EXPECT_NEAR(y.NotMet[kHeatFuelID] + y.NotMet[kProcHeatFuelID] + y.NotMet[kCoolingFuelID], 0.0, 1e-3) << path;
        EXPECT_NEAR(chp, bestChp, 5e-3 * bestChp) << path;
        EXPECT_NEAR(rejected, best["rejected"].toDouble(), 5e-3 * best["rejected"].toDouble()) << path;
        EXPECT_NEAR(y.Cost, optimum, 5e-3 * std::abs(optimum)) << path;
    }
}

TEST_F(ChillerPlant, AGasEngineWithAChillerRejectsTheCoolingTheOfficesDoNotTakeWherePowerPays)
{
    // The gas engine's waste heat drives its chiller: 3.6 MW of power and 3 MW of cooling
    // from 8.6 MW of gas. Outside the summer the offices take little or no cooling, so it
    // runs for the spot price only by rejecting its cooling (up to 4 MW); the electrical
    // chiller meets the cooling where the engine is off. The least-cost dispatch of the
    // cooling node on HiGHS; the town's heat comes from its boiler.
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> town = examples::HeatDemand(year.Outdoor, 0.5, ch::AnnualHeat);
    double townCost = 0;
    for (double d : town) townCost += d / ch::BoilerEfficiency * ch::GasPrice;
    QJsonObject problem{{"spot", test::JsonArray(year.Spot)},
                        {"gas_price", ch::GasPrice},
                        {"demand", test::JsonArray(CoolingDemand(year))},
                        {"dump_capacity", ch::CoolingDump}};
    problem["units"] = QJsonArray{
        QJsonObject{{"name", ch::Chiller}, {"qmax", ch::ChillerCooling}, {"gas", 0},
                    {"elec", -ch::ChillerElec / ch::ChillerCooling}},
        QJsonObject{{"name", ch::Trigen}, {"qmax", ch::TrigenCooling}, {"gas", ch::TrigenGas / ch::TrigenCooling},
                    {"elec", ch::TrigenElec / ch::TrigenCooling}}};
    QString error;
    const QJsonObject best = test::SolveReference(QStringLiteral("plant_lp/site_power_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble() + townCost;
    double bestTrigen = 0;
    for (const QJsonValue& v : best["units"].toArray())
        if (v.toObject()["name"].toString() == ch::Trigen) bestTrigen = v.toObject()["heat"].toDouble();
    ASSERT_GT(best["rejected"].toDouble(), 100.0) << "the plant must reject cooling to show anything";
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerPlant plant{solver, false, true};
        plant.CoolingRejection = bosAll;
        TChillerYear y = Calculate(plant);
        const std::string path = solver < 0 ? "priority path" : "CBC";
        const double engine = y.Out[ch::Trigen][kCoolingFuelID];
        const double rejected = engine + y.Out[ch::Chiller][kCoolingFuelID] - y.Demand[kCoolingFuelID];
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f, %+.3f %%), engine %.1f MWh cooling (optimum %.1f), "
                    "rejected %.1f (optimum %.1f)\n",
                    path.c_str(), y.ExitCode, y.Cost, optimum, 100 * (y.Cost - optimum) / std::abs(optimum), engine,
                    bestTrigen, rejected, best["rejected"].toDouble());
        ASSERT_NO_FATAL_FAILURE(ExpectYearRanAndMetAll(y, path));
        EXPECT_NEAR(rejected, best["rejected"].toDouble(), 5e-3 * best["rejected"].toDouble()) << path;
        EXPECT_GE(y.Cost, optimum - 1e-6 * std::abs(optimum)) << path;
        // The engine's cooling is ranked by its cost per MWh of cooling beside the
        // electrical chiller's (before, every electrical chiller came after it, in hours
        // where the chiller's power was cheaper too: 6.6 % above the optimum).
        EXPECT_NEAR(engine, bestTrigen, 5e-3 * bestTrigen) << path;
        EXPECT_NEAR(y.Cost, optimum, 5e-3 * std::abs(optimum)) << path;
    }
}

TEST_F(ChillerPlant, GasBoughtOnAResourceMarketPricesTheBoilerAsAPaymentOnItsInputDoes)
{
    // The boiler's gas from a resource market, the purchase a payment on the market's
    // import: the same least-cost year as the absorption chiller's plant above.
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    double cooling = 0;
    for (const double c : CoolingDemand(year)) cooling += c;
    const double gas = (ch::AnnualHeat + cooling * ch::AbsorberHeat / ch::AbsorberCooling) / ch::BoilerEfficiency;
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerPlant plant{solver, true, false};
        plant.GasMarket = true;
        TChillerYear y = Calculate(plant);
        const std::string path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f), boiler %.1f MWh heat\n", path.c_str(), y.ExitCode,
                    y.Cost, gas * ch::GasPrice, y.Out[ch::Boiler][kHeatFuelID]);
        ASSERT_NO_FATAL_FAILURE(ExpectYearRanAndMetAll(y, path));
        // Priced at the market's import, so the import is the boiler's gas.
        EXPECT_NEAR(y.Out[ch::Boiler][kHeatFuelID], gas * ch::BoilerEfficiency, 1e-4 * gas) << path;
        // The absorption chiller's heat is priced by the boiler's: the log names no
        // energy of it as left out of its priority.
        EXPECT_TRUE(y.Log.filter(ch::Absorber + QStringLiteral(": its energy prices are left out")).isEmpty())
            << path << ": " << y.Log.join(QLatin1Char('\n')).toStdString();
        EXPECT_NEAR(y.Cost, gas * ch::GasPrice, 1e-4 * gas * ch::GasPrice) << path;
    }
}

TEST_F(ChillerPlant, BalancingMarketsBesideTheSpotMarketChangeNoYearOfThePlant)
{
    // Upward and downward regulation are traded by the market module's regulation runs
    // alone: beside the CHP unit's spot market they leave the year's dispatch and money
    // as they were, on both paths.
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerPlant plant{solver, true, false, true};
        const TChillerYear without = Calculate(plant);
        plant.Balancing = true;
        const TChillerYear with = Calculate(plant);
        const std::string path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s] exit %d and %d, cost %.1f and %.1f EUR\n", path.c_str(), without.ExitCode, with.ExitCode,
                    without.Cost, with.Cost);
        for (const QString& m : with.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(without.ExitCode, 0) << path;
        ASSERT_EQ(with.ExitCode, 0) << path;
        EXPECT_TRUE(with.ReportBreaks.isEmpty()) << path << ": " << with.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        EXPECT_NEAR(with.Cost, without.Cost, 1e-6 * std::abs(without.Cost)) << path;
        EXPECT_EQ(with.Out, without.Out) << path;
        EXPECT_EQ(with.In, without.In) << path;
    }
}

// The dairy's plant with the offices' cooling and no unit that makes cooling: the whole
// cooling is demand not met on both paths, hour by hour as the demand gives it. Its small
// hours kept CBC's stand-in for missing cooling below the solver's tolerances, at 0, and
// the balance check refused the year ("does not close ... for Cooling").
TEST_F(ChillerPlant, ACoolingDemandNoUnitServesIsDemandNotMetOnBothPaths)
{
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    double cooling = 0;
    for (const double c : CoolingDemand(year)) cooling += c;
    double notMet[2] = {-1, -1};
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerPlant plant{solver, false, false};
        plant.ProcessHeat = true;
        plant.ProcessChpRejection = bosAll;
        plant.CoolingWithoutChiller = true;
        TChillerYear y = Calculate(plant);
        const std::string path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s] exit %d, cooling %.1f MWh, not met %.1f\n", path.c_str(), y.ExitCode, cooling,
                    y.NotMet[kCoolingFuelID]);
        ASSERT_EQ(y.ExitCode, 0) << path << ": " << y.Messages.join(QLatin1String("; ")).toStdString();
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        EXPECT_NEAR(y.NotMet[kCoolingFuelID], cooling, 1e-6 * cooling) << path;
        EXPECT_NEAR(y.NotMet[kHeatFuelID] + y.NotMet[kProcHeatFuelID], 0.0, 1e-3) << path;
        notMet[solver < 0 ? 0 : 1] = y.NotMet[kCoolingFuelID];
    }
    EXPECT_NEAR(notMet[0], notMet[1], 1e-6 * cooling);
}

TEST_F(ChillerPlant, AnElectricalChillerMeetsTheCoolingAtItsElectricitysPrice)
{
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> c = CoolingDemand(year);
    double cooling = 0, optimum = 0;
    for (size_t h = 0; h < c.size(); ++h) {
        cooling += c[h];
        optimum += c[h] * ch::ChillerElec / ch::ChillerCooling * year.Spot[h];
    }
    optimum += ch::AnnualHeat / ch::BoilerEfficiency * ch::GasPrice;
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerYear y = Calculate({solver, false, true});
        const std::string path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f), chiller %.1f MWh cooling, %.1f electricity\n",
                    path.c_str(), y.ExitCode, y.Cost, optimum, y.Out[ch::Chiller][kCoolingFuelID],
                    y.In[ch::Chiller][kElectricityFuelID]);
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        EXPECT_NEAR(y.NotMet[kCoolingFuelID], 0.0, 1e-3) << path;
        EXPECT_NEAR(y.Out[ch::Chiller][kCoolingFuelID], cooling, 1e-3 * cooling) << path;
        EXPECT_NEAR(y.In[ch::Chiller][kElectricityFuelID], cooling * ch::ChillerElec / ch::ChillerCooling,
                    1e-3 * cooling) << path;
        EXPECT_NEAR(y.Cost, optimum, 1e-4 * optimum) << path;
    }
}

TEST_F(ChillerPlant, AnElectricalChillerBesideAColdStoreShiftsItsElectricityToCheapHoursOnBothPaths)
{
    // The store lets the chiller make cooling in cheap hours for dear ones; every MWh the
    // store gives is cooling the chiller made (no stand-in for missing cooling fills it).
    // The least-cost dispatch of the cooling through the store on HiGHS, month by month as
    // the calculation runs (tests/data/plant_lp/plant_lp.py); the town's heat comes from
    // its boiler.
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> c = CoolingDemand(year);
    const std::vector<double> town = examples::HeatDemand(year.Outdoor, 0.5, ch::AnnualHeat);
    double townCost = 0, cooling = 0;
    for (const double d : town) townCost += d / ch::BoilerEfficiency * ch::GasPrice;
    for (const double d : c) cooling += d;
    const QJsonObject problem{
        {"start", QStringLiteral("%1-01-01").arg(ch::Year)},
        {"demand", test::JsonArray(c)},
        {"spot", test::JsonArray(year.Spot)},
        {"gas_price", 0},
        {"units", QJsonArray{QJsonObject{{"name", ch::Chiller}, {"qmax", ch::ChillerCooling}, {"gas", 0},
                                         {"elec", -ch::ChillerElec / ch::ChillerCooling}}}},
        {"store", QJsonObject{{"capacity", ch::ColdStoreCapacity}, {"power", ch::ColdStorePower},
                              {"charge_eff", ch::ColdStoreEfficiency}, {"discharge_eff", ch::ColdStoreEfficiency}}},
        {"by_months", QJsonObject{{"extra_days", 1}}}};
    QString error;
    const QJsonObject best = test::SolveReference(QStringLiteral("plant_lp/plant_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble() + townCost;
    const double withoutStore = [&] {
        double e = townCost;
        for (size_t h = 0; h < c.size(); ++h) e += c[h] * ch::ChillerElec / ch::ChillerCooling * year.Spot[h];
        return e;
    }();
    double bestIn = 0;
    for (const QJsonValue& v : best["store"].toObject()["charge"].toArray()) bestIn += v.toDouble();
    ASSERT_GT(bestIn, 100.0) << "the optimum must cycle the store to show anything";
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerPlant plant{solver, false, true};
        plant.ColdStore = true;
        TChillerYear y = Calculate(plant);
        const std::string path = solver < 0 ? "priority path" : "CBC";
        const double made = y.Out[ch::Chiller][kCoolingFuelID];
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f, %+.4f %%; without the store %.1f), chiller %.1f MWh "
                    "cooling (demand %.1f), store in %.1f (optimum %.1f), not met %.1f\n",
                    path.c_str(), y.ExitCode, y.Cost, optimum, 100 * (y.Cost - optimum) / optimum, withoutStore, made,
                    cooling, y.StoreIn, bestIn, y.NotMet[kCoolingFuelID]);
        ASSERT_NO_FATAL_FAILURE(ExpectYearRanAndMetAll(y, path));
        // The cooling the store took and gave back is the chiller's, less what it lost on
        // the way in and out.
        EXPECT_NEAR(made, cooling + y.StoreIn - y.StoreOut, 1e-3 * cooling) << path;
        EXPECT_GT(y.StoreIn, 100.0) << path << ": the store stays unused";
        EXPECT_GE(y.Cost, optimum - 1e-6 * optimum) << path << ": below the optimum";
        EXPECT_NEAR(y.Cost, optimum, (solver < 0 ? 5e-3 : 1e-4) * optimum) << path;
    }
}

TEST_F(ChillerPlant, AnAbsorptionChillerBesideACHPUnitIsServedAtTheLeastCostOnBothPaths)
{
    // The chiller's heat is a heat demand beside the town's: the boiler and the CHP unit
    // meet both at the least cost of the hourly LP (tests/data/plant_lp/site_power_lp.py).
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> c = CoolingDemand(year);
    std::vector<double> heat = examples::HeatDemand(year.Outdoor, 0.5, ch::AnnualHeat);
    double cooling = 0;
    for (size_t h = 0; h < heat.size(); ++h) {
        heat[h] += c[h] * ch::AbsorberHeat / ch::AbsorberCooling;
        cooling += c[h];
    }
    const QJsonObject problem{
        {"demand", test::JsonArray(heat)},
        {"spot", test::JsonArray(year.Spot)},
        {"gas_price", ch::GasPrice},
        {"units", QJsonArray{QJsonObject{{"name", ch::Boiler}, {"qmax", ch::BoilerHeat}, {"gas", 1 / ch::BoilerEfficiency},
                                         {"elec", 0}},
                             QJsonObject{{"name", ch::Chp}, {"qmax", ch::ChpHeat}, {"gas", ch::ChpGas / ch::ChpHeat},
                                         {"elec", ch::ChpElec / ch::ChpHeat}}}}};
    QString error;
    const QJsonObject best = test::SolveReference(QStringLiteral("plant_lp/site_power_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble();
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerYear y = Calculate({solver, true, false, true});
        const std::string path = solver < 0 ? "priority path" : "CBC";
        const double made = y.Out[ch::Boiler][kHeatFuelID] + y.Out[ch::Chp][kHeatFuelID];
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f), heat %.1f MWh, chiller %.1f MWh heat in, not met %.1f\n",
                    path.c_str(), y.ExitCode, y.Cost, optimum, made, y.In[ch::Absorber][kHeatFuelID],
                    y.NotMet[kHeatFuelID]);
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        EXPECT_NEAR(made, y.Demand[kHeatFuelID] + y.In[ch::Absorber][kHeatFuelID], 1e-4 * made) << path;
        EXPECT_NEAR(y.NotMet[kHeatFuelID] + y.NotMet[kCoolingFuelID], 0.0, 1e-3) << path;
        EXPECT_NEAR(y.Out[ch::Absorber][kCoolingFuelID], cooling, 1e-3 * cooling) << path;
        EXPECT_NEAR(y.Cost, optimum, 5e-3 * std::abs(optimum)) << path;
        EXPECT_GE(y.Cost, optimum - 1e-6 * std::abs(optimum)) << path;
    }
}

TEST_F(ChillerPlant, TwoChillersMeetTheCoolingOnBothPathsAndByTheirPricesWithTheSolver)
{
    // Each hour's cooling from the cheaper chiller first: the absorption chiller's through
    // the heat it takes (gas over both efficiencies from the boiler; beside a CHP unit
    // selling its power, the CHP unit's heat where power pays for its gas), the electrical
    // one at the hour's spot price over its COP. Both paths rank the units making cooling
    // by their cost of cooling; the least-cost dispatch of heat and cooling on HiGHS
    // (tests/data/plant_lp/chain_lp.py).
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> c = CoolingDemand(year);
    double cooling = 0;
    for (const double v : c) cooling += v;
    for (const bool chp : {false, true}) {
        QJsonArray units{LpBoiler(), LpAbsorber(), LpChiller()};
        if (chp) units.append(LpChp());
        TChainOptimum best;
        ASSERT_TRUE(SolveChain(year, c, units, best));
        const double optimum = best.Cost;
        std::map<QString, double>& made = best.Made;
        for (const int solver : {-1, int(solvEngCbc)}) {
            TChillerYear y = Calculate({solver, true, true, chp});
            const std::string path = std::string(solver < 0 ? "priority path" : "CBC") + (chp ? ", CHP" : "");
            std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f, %+.3f %%), electrical chiller %.1f MWh (optimum "
                        "%.1f), absorption chiller %.1f (optimum %.1f), cooling not met %.1f\n",
                        path.c_str(), y.ExitCode, y.Cost, optimum, 100 * (y.Cost - optimum) / std::abs(optimum),
                        y.Out[ch::Chiller][kCoolingFuelID], made[ch::Chiller], y.Out[ch::Absorber][kCoolingFuelID],
                        made[ch::Absorber], y.NotMet[kCoolingFuelID]);
            ASSERT_NO_FATAL_FAILURE(ExpectYearRanAndMetAll(y, path));
            EXPECT_NEAR(y.Out[ch::Chiller][kCoolingFuelID] + y.Out[ch::Absorber][kCoolingFuelID], cooling,
                        1e-3 * cooling) << path;
            for (const QString& unit : {ch::Chiller, ch::Absorber})
                EXPECT_NEAR(y.Out[unit][kCoolingFuelID], made[unit], 5e-3 * cooling)
                    << path << ": " << qPrintable(unit);
            EXPECT_NEAR(y.Cost, optimum, 5e-3 * std::abs(optimum)) << path;
            EXPECT_GE(y.Cost, optimum - 1e-6 * std::abs(optimum)) << path;
        }
    }
}

TEST_F(ChillerPlant, AUnitMakingHeatAndCoolingMeetsTheCoolingWhereItsCostWithItsHeatCreditedIsTheLeast)
{
    // A user-defined gas unit making 1 MW of heat beside each MW of cooling, beside the
    // electrical chiller and the boiler. Its cooling costs its gas less the boiler's gas
    // its heat saves: from 1.5 MW of gas 14.5 EUR/MWh, below the chiller's power (the spot
    // price over 3) in most hours; from 1.9 MW 28.5, above it in most. Per MWh of its heat
    // alone it is always dearer than the boiler. Without a rejection unit it runs only as
    // far as the town takes its heat and the offices its cooling. The cheaper unit also
    // beside an absorption chiller on the boiler's heat, which the least-cost year leaves
    // idle. The least-cost dispatch of heat and cooling on HiGHS
    // (tests/data/plant_lp/chain_lp.py).
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> c = CoolingDemand(year);
    for (const auto& [gas, absorber] : {std::pair{1.5, false}, {1.9, false}, {1.5, true}}) {
        QJsonArray units{LpBoiler(), LpChiller(),
                         QJsonObject{{"name", ch::Joint}, {"makes", LpCooling}, {"qmax", ch::JointCooling},
                                     {"gas", gas / ch::JointCooling},
                                     {"also", QJsonObject{{LpHeat, ch::JointHeat / ch::JointCooling}}}}};
        if (absorber) units.append(LpAbsorber());
        TChainOptimum best;
        ASSERT_TRUE(SolveChain(year, c, units, best));
        const double optimum = best.Cost;
        std::map<QString, double>& made = best.Made;
        const double cooling = made[ch::Chiller] + made[ch::Joint] + made[ch::Absorber];
        for (const int solver : {-1, int(solvEngCbc)}) {
            TChillerPlant plant{solver, absorber, true};
            plant.JointGas = gas;
            TChillerYear y = Calculate(plant);
            const std::string path = std::string(solver < 0 ? "priority path" : "CBC") + ", " + std::to_string(gas) +
                                     " MW of gas" + (absorber ? ", absorption chiller" : "");
            std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f, %+.3f %%), joint unit %.1f MWh cooling (optimum "
                        "%.1f), chiller %.1f (optimum %.1f), not met: heat %.1f, cooling %.1f\n",
                        path.c_str(), y.ExitCode, y.Cost, optimum, 100 * (y.Cost - optimum) / std::abs(optimum),
                        y.Out[ch::Joint][kCoolingFuelID], made[ch::Joint], y.Out[ch::Chiller][kCoolingFuelID],
                        made[ch::Chiller], y.NotMet[kHeatFuelID], y.NotMet[kCoolingFuelID]);
            ASSERT_NO_FATAL_FAILURE(ExpectYearRanAndMetAll(y, path));
            EXPECT_NEAR(y.Out[ch::Joint][kHeatFuelID], y.Out[ch::Joint][kCoolingFuelID] * ch::JointHeat / ch::JointCooling,
                        1e-3 * (1 + y.Out[ch::Joint][kHeatFuelID]))
                << path;
            // Beside an absorption chiller the priority path splits the cooling otherwise
            // (the absorption chiller makes 117 MWh the least-cost year leaves to the
            // others): its year is held to the bound alone.
            for (const QString& unit : {ch::Chiller, ch::Joint, ch::Absorber}) {
                if (solver < 0 && absorber) continue;
                EXPECT_NEAR(y.Out[unit][kCoolingFuelID], made[unit], 5e-3 * cooling) << path << ": " << qPrintable(unit);
            }
            EXPECT_NEAR(y.Cost, optimum, 5e-3 * std::abs(optimum)) << path;
            EXPECT_GE(y.Cost, optimum - 1e-6 * std::abs(optimum)) << path;
        }
    }
}

TEST_F(ChillerPlant, AUnitMakingHeatAndCoolingAsTheSitesOnlyHeatMeetsAllTheHeatItCan)
{
    // Without the boiler the unit of heat and cooling is the town's only heat: each hour
    // it runs as far as the town takes its heat and the offices its cooling, the chiller
    // makes the rest of the cooling, and the rest of the heat is not met. Ranked after
    // the chiller, it never ran (30,000 MWh of heat not met on the priority path).
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> c = CoolingDemand(year);
    const std::vector<double> town = examples::HeatDemand(year.Outdoor, 0.5, ch::AnnualHeat);
    constexpr double gas = 1.5;
    double joint = 0, cost = 0;
    for (size_t h = 0; h < c.size(); ++h) {
        const double q = std::min({c[h] / ch::JointCooling, town[h] / ch::JointHeat, 1.0});
        joint += q * ch::JointCooling;
        cost += q * gas * ch::GasPrice + (c[h] - q * ch::JointCooling) * ch::ChillerElec / ch::ChillerCooling * year.Spot[h];
    }
    ASSERT_GT(joint, 1000.0);
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerPlant plant{solver, false, true};
        plant.JointGas = gas;
        plant.WithoutBoiler = true;
        TChillerYear y = Calculate(plant);
        const std::string path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s] exit %d, cost %.1f EUR (expected %.1f), joint unit %.1f MWh cooling (expected %.1f), heat "
                    "not met %.1f\n",
                    path.c_str(), y.ExitCode, y.Cost, cost, y.Out[ch::Joint][kCoolingFuelID], joint,
                    y.NotMet[kHeatFuelID]);
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        EXPECT_NEAR(y.Out[ch::Joint][kCoolingFuelID], joint, 1e-3 * joint) << path;
        EXPECT_NEAR(y.NotMet[kHeatFuelID], y.Demand[kHeatFuelID] - joint * ch::JointHeat / ch::JointCooling,
                    1e-3 * joint) << path;
        EXPECT_NEAR(y.NotMet[kCoolingFuelID], 0.0, 1e-3) << path;
        EXPECT_NEAR(y.Cost, cost, 1e-3 * cost) << path;
    }
}

TEST_F(ChillerPlant, AnElectricalChillerMeetsTheCoolingUnderEveryStrategyOfTheStrategyEditor)
{
    // Each strategy the editor offers (the modes of the strategy's register; the least net
    // production cost also without payments, where nothing prices the units) on the
    // priority path, for an electrical chiller alone, beside an absorption chiller, and
    // beside both and a CHP unit selling its power: the cooling is met wherever the
    // chillers have room (3 MW against at most 2.6 MW of demand), and the year, priced
    // from the units' flows as the payments price them, lies within 0.5 % of the least-cost
    // dispatch on HiGHS (tests/data/plant_lp/chain_lp.py) unless the strategy's own rules
    // keep it from there.
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> c = CoolingDemand(year);
    double cooling = 0;
    for (const double v : c) cooling += v;
    const TEnumInfo& modes = EnumInfo<TStrategyMode>();
    ASSERT_GE(modes.Count(), 2);
    struct TPlantCase {
        const char* Name;
        bool Absorber, Chp;
    };
    for (const TPlantCase& pc : {TPlantCase{"electrical chiller alone", false, false},
                                 TPlantCase{"beside an absorption chiller", true, false},
                                 TPlantCase{"beside an absorption chiller and a CHP unit", true, true}}) {
        QJsonArray units{LpBoiler(), LpChiller()};
        if (pc.Absorber) units.append(LpAbsorber());
        if (pc.Chp) units.append(LpChp());
        TChainOptimum best;
        ASSERT_TRUE(SolveChain(year, c, units, best));
        const double optimum = best.Cost;
        std::map<QString, double>& made = best.Made;
        for (int32_t mode = 0; mode < modes.Count(); ++mode)
            for (const bool payments : {true, false}) {
                // Under user-defined priorities the payments price nothing: once is enough.
                if (mode == smUserDefined && !payments) continue;
                TChillerPlant plant{-1, pc.Absorber, true, pc.Chp};
                plant.Strategy = mode;
                plant.Payments = payments;
                // The user ranks the chillers first, the electrical one before the
                // absorption chiller, and the CHP unit before the boiler.
                plant.Priorities = {ch::Chiller, ch::Absorber, ch::Chp, ch::Boiler};
                TChillerYear y = Calculate(plant);
                const std::string path = std::string(pc.Name) + ", " + qPrintable(modes.Name(mode)) +
                                         (payments ? "" : " without payments");
                double priced = 0;
                for (const auto& [unit, gas] : y.Gas) priced += gas * ch::GasPrice;
                for (const auto& [unit, in] : y.HourlyElecIn)
                    for (size_t h = 0; h < in.size(); ++h)
                        priced += (in[h] - y.HourlyElecOut[unit][h]) * year.Spot[h];
                const double gap = (priced - optimum) / std::abs(optimum);
                std::printf("[%s] exit %d, year %.1f EUR (optimum %.1f, %+.3f %%; the result's %.1f), electrical "
                            "chiller %.1f MWh, absorption chiller %.1f, cooling not met %.1f\n",
                            path.c_str(), y.ExitCode, priced, optimum, 100 * gap, y.Cost,
                            y.Out[ch::Chiller][kCoolingFuelID], y.Out[ch::Absorber][kCoolingFuelID],
                            y.NotMet[kCoolingFuelID]);
                ASSERT_NO_FATAL_FAILURE(ExpectYearRanAndMetAll(y, path));
                EXPECT_NEAR(y.Out[ch::Chiller][kCoolingFuelID] + y.Out[ch::Absorber][kCoolingFuelID], cooling,
                            1e-3 * cooling) << path;
                // The result's year is the flows priced as the test prices them.
                if (payments) {
                    EXPECT_NEAR(y.Cost, priced, 1e-4 * std::abs(priced)) << path;
                }
                EXPECT_GE(priced, optimum - 1e-6 * std::abs(optimum)) << path << ": below the optimum";
                // Where the strategy's own rules keep the year from the optimum, and why.
                const char* rules = nullptr;
                if (mode == smMinimizeNPC && !payments && pc.Absorber)
                    // Priced by nothing, the units keep their bands: the absorption chiller
                    // before the electrical one; the boiler and the CHP unit share a band
                    // and the boiler takes all the heat.
                    rules = "the bands of units priced by nothing";
                else if (mode == smUserDefined && pc.Chp)
                    // The user's CHP unit runs before the boiler whether or not its power
                    // pays, and the absorption chiller never runs after the electrical one.
                    rules = "the user's fixed ranks";
                if (rules) {
                    std::printf("  %+.3f %% above the optimum by %s\n", 100 * gap, rules);
                    continue;
                }
                EXPECT_NEAR(priced, optimum, 5e-3 * std::abs(optimum)) << path;
                for (const QString& unit : {ch::Chiller, ch::Absorber})
                    EXPECT_NEAR(y.Out[unit][kCoolingFuelID], made[unit], 5e-3 * cooling)
                        << path << ": " << qPrintable(unit);
            }
    }
}

// --- hydrogen --------------------------------------------------------------------------

namespace hy {
inline constexpr double ElecCapacity = 5, Efficiency = 65, MinimalLoad = 0.6;  // MW, %, MW
inline constexpr double Demand = 1.5, StoreCapacity = 60;                      // MW, MWh
inline const QString Electrolyser = QStringLiteral("Electrolyser"), Hydrogen = QStringLiteral("Hydrogen");
}  // namespace hy

// The hydrogen users' demand: a day shift above a night base (MW).
std::vector<double> HydrogenDemand(size_t Hours)
{
    std::vector<double> d;
    for (size_t h = 0; h < Hours; ++h) d.push_back(h % 24 >= 7 && h % 24 < 19 ? 1.4 * hy::Demand : 0.6 * hy::Demand);
    return d;
}

// The electrolyser as its editor makes it (alkaline, the generated curve with its
// minimum-load row at MinimalLoad MW), buying on the spot market, for a hydrogen demand
// at the site; with Store a storage on the site's hydrogen (the storage preset, its
// carrier chosen, no charging limits) that the electrolyser may fill.
void BuildHydrogenPlant(TKVMain& Alt, bool Store, int MilpSolver)
{
    using namespace examples;
    const TPlantYear y = PlantYear(ch::Year);
    const TExtCondWeather& spot = StartPlantProject(Alt, y);
    const uint32_t site = FirstSiteId(Alt);
    auto& hydrogen = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", hy::Hydrogen);
    auto& d = NewItem<TDemandData>(Alt, Node(Alt, ridDemandCalc), int32_t(hydrogen.UniqueID()), "TDemandData",
                                   QStringLiteral("Hydrogen users"));
    d.SetSiteID(site);
    d.SetWeatherDependend(false);
    d.SetShowAsTimeSeries(true);
    d.SetDemandInputType(ditTimeSeries);
    d.SetPowerUnitAsStr(QStringLiteral("MW"));
    const std::vector<double> demand = HydrogenDemand(y.Spot.size());
    TTimeValue series;
    for (size_t h = 0; h < demand.size(); ++h) series.InsertTimeValue(y.Start + double(h) / 24, demand[h]);
    series.InsertTimeValue(y.Start + double(demand.size()) / 24, demand.back());
    d.SetDemands(series);
    AddSpotMarket(Alt, spot);
    if (Store) {
        auto& store = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), 0, "TStStorageFuelData",
                                                  QStringLiteral("Hydrogen store"));
        store.SetSiteID(site);
        store.SetFuelId(hydrogen.UniqueID());
        store.SetCapacityUnitStr(hydrogen.GetUnitName());
        store.SetMaxCapacity(hy::StoreCapacity);
        store.SetPrimoStorage(0);
        EditedInWindow(Alt, store);
    }
    TEnergyPlant& e = AddUnitInEditor(Alt, QStringLiteral("Electrolyzer"), hy::Electrolyser, [&](QWidget* W) {
        auto* f = W->findChild<TEUElectrolyzerForm*>();
        if (!f) throw std::runtime_error("the new electrolyser opened in no electrolyser editor");
        ChooseEntry(f->cbElectrolyzerType, QStringLiteral("Alkaline"), QStringLiteral("Electrolyser type"));
        ChooseEntry(f->cbELecCapUnit, QStringLiteral("MW"), QStringLiteral("Electric capacity unit"));
        TypeInto(f->teElectricCapacity, QString::number(hy::ElecCapacity), QStringLiteral("Electric capacity"));
        TypeInto(f->teElecToHydrogenEfficiency, QString::number(hy::Efficiency), QStringLiteral("Efficiency"));
        ChooseEntry(f->cbHydrogen, hy::Hydrogen, QStringLiteral("Hydrogen output"));
        if (f->chkbxHeatOutput->isChecked()) ClickOn(f->chkbxHeatOutput, QStringLiteral("Heat output"));
        if (!f->cbxMininalLoad->isChecked()) ClickOn(f->cbxMininalLoad, QStringLiteral("Minimal load"));
        TypeInto(f->teMinimalLoad, QString::number(hy::MinimalLoad), QStringLiteral("Minimal load"));
    });
    if (e.ElectricityMarketID() == 0) throw std::runtime_error("the electrolyser buys on no market");
    if (Store) {
        // The setup table offers the store once the unit's curve, generated as OK stores
        // it, gives hydrogen: the electrolyser opened again and its box checked.
        TKVSubData* node = Alt.GetSubData(&e);
        StartEdit(node, true);
        auto* f = dynamic_cast<TEUElectrolyzerForm*>(ActiveDataForm(Alt));
        if (!f) throw std::runtime_error("the electrolyser opened in no electrolyser editor");
        test::AllowInSetup(*f, TEnergyUnits::rkStore, hydrogen.UniqueID());
        f->SetData();
        if (!e.State0()->GetAllowedStorage(hydrogen.UniqueID()))
            throw std::runtime_error("the electrolyser may not fill the store");
    }
    DefaultStrategy(Alt);
    AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Electricity purchase"),
               QStringLiteral("Input(%1;Electricity)").arg(hy::Electrolyser), 1, plant::Spot + QStringLiteral("(_)"));
    if (MilpSolver >= 0) {
        GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
        GetProjectIDCalc()->GetData()->SetSolverEngine(TKxSolverEngine(MilpSolver));
    }
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    DrawPlantDiagram(Alt);
}

struct THydrogenYear {
    int ExitCode = -1;
    QStringList Messages;
    double ElecIn = 0, Hydrogen = 0, NotMet = 0, Demand = 0, Cost = 0;  // MWh, EUR
    int IdleHours = -1;  // taking electricity, making no hydrogen
    QStringList ReportBreaks;
};

class HydrogenPlant : public test::TPlantProgramTest {
protected:
    HydrogenPlant() : TPlantProgramTest(QStringLiteral("hydrogenplant")) {}

    THydrogenYear Calculate(bool Store, int MilpSolver)
    {
        const QString file = NextProject(QStringLiteral("Hydrogen"),
                                         [&](TKVMain& Alt) { BuildHydrogenPlant(Alt, Store, MilpSolver); });
        THydrogenYear r;
        RunQuantTest(file, r.Messages, [&r](int ExitCode) {
            r.ExitCode = ExitCode;
            TKVMain* alt = CalculatedProject(r.Messages);
            if (!alt || ExitCode != 0) return;
            TRootDataRegister& reg = alt->RootDataRegister();
            auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
            auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
            auto* demands = static_cast<TDemandCalc*>(reg.GetFromId(ridDemandCalc));
            if (!units || !fuels || !demands) return;
            const TFuels* hydrogen = fuels->DataNameToData(hy::Hydrogen);
            if (!hydrogen) return;
            const uint32_t id = hydrogen->UniqueID();
            const int32_t h = fuels->UIDToNdx(id), el = fuels->UIDToNdx(kElectricityFuelID);
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
                if (units->GetProdUnit(u)->GetDataName() != hy::Electrolyser) continue;
                for (int32_t m = 0; m < 12; ++m) {
                    r.Hydrogen += units->GetMFuelProduction2(m, u, h, fctAll);
                    r.ElecIn += units->GetMFuelConsumption2(m, u, el, fctAll);
                }
                const TTimeValue* in = units->AGetPowerInputTimeSeries2(u, QStringLiteral("Electricity"), 0);
                const TTimeValue* out = units->AGetPowerOutputTimeSeries2(u, hy::Hydrogen, 0);
                if (in && out) {
                    r.IdleHours = 0;
                    for (int32_t i = 0; i < in->Count(); ++i)
                        if (in->At(i).Value > 1e-6 && out->Value(in->At(i).Time) < 1e-6) ++r.IdleHours;
                }
            }
            if (TDemandData* d = demands->GetData(id, 0))
                for (int32_t m = 0; m < 12; ++m) r.Demand += d->MDemand().GetItem(m, 0);
            if (TSitesDataCalc* sites = GetSitesDataCalc())
                for (int32_t x = 0; x < sites->SiteListCount(); ++x)
                    if (const TTimeValue* t = GetMissingDemand(id, 0, x)) r.NotMet += t->Total();
            r.Cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            r.ReportBreaks = ReportBalanceBreaks();
        });
        return r;
    }
};

// The reference: the electrolyser's curve as its editor generates it (alkaline: full
// load at the efficiency, a quarter of it at 1.05 times the efficiency, the minimum-load
// row making nothing), on or off in each hour, through the store.
QJsonObject HydrogenProblem(bool Store)
{
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const double p = hy::ElecCapacity, eta = hy::Efficiency / 100;
    QJsonObject h2{{"demand", test::JsonArray(HydrogenDemand(year.Spot.size()))}};
    if (Store) h2["store"] = QJsonObject{{"capacity", hy::StoreCapacity}, {"start", 0}};
    return QJsonObject{
        {"spot", test::JsonArray(year.Spot)},
        {"gas_price", 0},
        {"hydrogen", h2},
        {"electrolysers",
         QJsonArray{QJsonObject{{"name", hy::Electrolyser},
                                {"pmax", p},
                                {"rows", QJsonArray{QJsonArray{p, p * eta}, QJsonArray{0.25 * p, 0.25 * p * eta * 1.05},
                                                    QJsonArray{hy::MinimalLoad, 0}}}}}}};
}

// Without and with the store, a year each.
class HydrogenPlantStore : public HydrogenPlant, public ::testing::WithParamInterface<bool> {};

TEST_P(HydrogenPlantStore, TheElectrolyserBesideAHydrogenStoreRunsOnlyToMakeHydrogen)
{
    // The store lets the electrolyser make the day's hydrogen in the cheap hours; its
    // minimum-load row makes nothing, so it is off in the others, as in the least-cost
    // plan (a mixed-integer LP of the same hours).
    {
        const bool store = GetParam();
        QString error;
        const QJsonObject best =
            test::SolveReference(QStringLiteral("plant_lp/site_power_lp.py"), HydrogenProblem(store), error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const QJsonObject e = best["electrolysers"].toArray()[0].toObject();
        const double optimum = best["cost"].toDouble(), bound = best["bound"].toDouble();
        for (const int solver : {-1, int(solvEngCbc)}) {
            const THydrogenYear y = Calculate(store, solver);
            const std::string path = std::string(solver < 0 ? "priority path" : "CBC") + (store ? ", store" : "");
            std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f, %+.3f %%), electricity %.1f MWh (optimum %.1f), "
                        "hydrogen %.1f (optimum %.1f), not met %.1f, idle hours %d (optimum %d)\n",
                        path.c_str(), y.ExitCode, y.Cost, optimum, 100 * (y.Cost - optimum) / optimum, y.ElecIn,
                        e["elec"].toDouble(), y.Hydrogen, e["hydrogen"].toDouble(), y.NotMet, y.IdleHours, e["idle_hours"].toInt());
            for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
            ASSERT_EQ(y.ExitCode, 0) << path;
            EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
            EXPECT_NEAR(y.NotMet, 0.0, 1e-3) << path;
            EXPECT_EQ(y.IdleHours, 0) << path;
            EXPECT_NEAR(y.Hydrogen, y.Demand, 1e-3 * y.Demand) << path;
            // Beside the store the priority list meets each step's rest by part load down
            // towards the minimum-load row, where the curve gives least (the README): near
            // the optimum, no longer a quarter above it.
            const double within = store && solver < 0 ? 0.01 : 5e-3;
            EXPECT_NEAR(y.ElecIn, e["elec"].toDouble(), within * e["elec"].toDouble()) << path;
            EXPECT_NEAR(y.Cost, optimum, within * optimum) << path;
            EXPECT_GE(y.Cost, bound * (1 - 1e-6)) << path << ": below what any plan costs";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Store, HydrogenPlantStore, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "Beside" : "Without"; });

// --- the registers' kinds --------------------------------------------------------------

// Each kind the program's registers offer (the add-unit menu's unit kinds, the rejection
// kinds, the demand types and a fuel's demand, the markets' add commands) and the test
// whose plant compares it on both paths with the least-cost dispatch of the same hours.
// Where the priority path stays further than 0.5 % from it, the README's "What it does
// not do" names the kind (Readme: a word of its entry). A kind that cannot have a plant says
// why (Left).
struct TKindCover {
    const char* Kind;
    const char* Test = nullptr;
    const char* Readme = nullptr;
    const char* Left = nullptr;
};
#define KX_SITE_POWER "Plants/SiteElectricityPlant.TheDemandIsMetOnceAndTheUnitsKeepTheirLeastCostDispatch/"
#define KX_HYDROGEN "Store/HydrogenPlantStore.TheElectrolyserBesideAHydrogenStoreRunsOnlyToMakeHydrogen/"
const TKindCover KKindCovers[] = {
    {"unit: CHP", KX_SITE_POWER "BesideABoilerAndACHPUnit"},
    {"unit: Boiler", KX_SITE_POWER "BesideABoilerAlone"},
    {"unit: Electric Boiler", KX_SITE_POWER "WithAnElectricBoiler"},
    {"unit: Absorption Chiller", "ChillerPlant.TwoChillersMeetTheCoolingOnBothPathsAndByTheirPricesWithTheSolver"},
    {"unit: Electrical Chiller", "ChillerPlant.AnElectricalChillerMeetsTheCoolingAtItsElectricitysPrice"},
    {"unit: User Defined", "ChillerPlant.AUserDefinedUnitMeetsTheHeatFirstAsFarAsItsCapacityGoes"},
    {"unit: Heat Exchanger", "ChillerPlant.AHeatExchangerGivesHeatFromTheProcessHeatWhereThatIsCheaper"},
    {"unit: Wind Farm", KX_SITE_POWER "WithAWindFarmAtPricesBelowZero"},
    {"unit: Flat Plate Solar Collector", KX_SITE_POWER "WithAFlatPlateCollector"},
    {"unit: Photovoltaic", KX_SITE_POWER "PhotovoltaicsAloneAtPricesBelowZero"},
    {"unit: Evacuated Tube Solar Collector", KX_SITE_POWER "WithAnEvacuatedTubeCollector"},
    {"unit: Electric Heat Pump", KX_SITE_POWER "WithAHeatPump"},
    {"unit: Electrolyzer", KX_HYDROGEN "Beside", "electrolyser"},
    {"rejection: Heat rejection", KX_SITE_POWER "RejectingAlways"},
    {"rejection: Cooling rejection",
     "ChillerPlant.AGasEngineWithAChillerRejectsTheCoolingTheOfficesDoNotTakeWherePowerPays"},
    {"rejection: Process heat rejection",
     "ChillerPlant.ACHPUnitOfProcessHeatRejectsWhatTheDairyDoesNotTakeWherePowerPays"},
    {"demand: dtHeat", KX_SITE_POWER "BesideABoilerAlone"},
    {"demand: dtElectricity", KX_SITE_POWER "BesideABoilerAlone"},
    {"demand: dtCooling", "ChillerPlant.AnElectricalChillerMeetsTheCoolingAtItsElectricitysPrice"},
    {"demand: dtProcHeat", "ChillerPlant.AHeatExchangerGivesHeatFromTheProcessHeatWhereThatIsCheaper"},
    {"demand: a fuel", KX_HYDROGEN "Beside"},
    {"market: Fixed tariff market", KX_SITE_POWER "OnAFixedTariff"},
    {"market: Day ahead market", KX_SITE_POWER "BesideABoilerAndACHPUnit"},
    {"market: Resource market", "ChillerPlant.GasBoughtOnAResourceMarketPricesTheBoilerAsAPaymentOnItsInputDoes"},
    // A balancing market is traded only by the market module's regulation runs (bids on
    // top of a day-ahead plan, in the trading station): a plant's year calculation on
    // either path has no flow on it, so there is no dispatch to compare.
    {"market: Upward Regulation", nullptr, nullptr,
     "traded only by the market module's regulation runs (ChillerPlant.BalancingMarketsBesideTheSpotMarketChangeNoYearOf"
     "ThePlant)"},
    {"market: Downward Regulation", nullptr, nullptr,
     "traded only by the market module's regulation runs (ChillerPlant.BalancingMarketsBesideTheSpotMarketChangeNoYearOf"
     "ThePlant)"},
};
#undef KX_SITE_POWER
#undef KX_HYDROGEN

// What the table misses for these kinds: a kind with neither a plant nor a reason row, a
// row naming no test of Tests, a kind off the optimum that DoesNot (the README's "What it
// does not do") does not name, a row for no kind.
QStringList CoverGaps(const QStringList& Kinds, const std::vector<TKindCover>& Covers, const QStringList& Tests,
                      const QString& DoesNot)
{
    QStringList gaps;
    for (const QString& kind : Kinds) {
        const TKindCover* cover = nullptr;
        for (const TKindCover& c : Covers)
            if (kind == QLatin1String(c.Kind)) cover = &c;
        if (!cover || (!cover->Test && !(cover->Left && *cover->Left))) {
            gaps << QStringLiteral("no plant compares the %1 with the least-cost dispatch, and no row says why").arg(kind);
            continue;
        }
        if (!cover->Test) continue;
        if (!Tests.contains(QLatin1String(cover->Test)))
            gaps << QStringLiteral("%1: no test %2").arg(kind, QLatin1String(cover->Test));
        if (cover->Readme && !DoesNot.contains(QLatin1String(cover->Readme), Qt::CaseInsensitive))
            gaps << QStringLiteral("%1: the README's \"What it does not do\" names no %2")
                        .arg(kind, QLatin1String(cover->Readme));
    }
    // A row for a kind the registers no longer offer would check nothing.
    for (const TKindCover& c : Covers)
        if (!Kinds.contains(QLatin1String(c.Kind))) gaps << QStringLiteral("%1 is no kind of the registers").arg(c.Kind);
    return gaps;
}

TEST(UnitKindsTable, EveryKindOfTheRegistersHasAPlantComparedWithTheLeastCostDispatch)
{
    QStringList tests;
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < all.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *all.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j)
            tests << QString::fromLatin1(suite.name()) + QLatin1Char('.') + QString::fromLatin1(suite.GetTestInfo(j)->name());
    }
    QFile readme(test::DataDir() + QStringLiteral("/../../README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly)) << qPrintable(readme.fileName());
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype from = text.indexOf(QLatin1String("## What it does not do"));
    ASSERT_GE(from, 0);
    const QString doesNot = text.mid(from, text.indexOf(QLatin1String("\n## "), from + 1) - from);

    const QStringList kinds = test::RegisteredKinds();
    const std::vector<TKindCover> covers(std::begin(KKindCovers), std::end(KKindCovers));
    const QStringList gaps = CoverGaps(kinds, covers, tests, doesNot);
    EXPECT_TRUE(gaps.isEmpty()) << gaps.join(QLatin1Char('\n')).toStdString();
    for (const TKindCover& c : covers)
        if (!c.Test) std::printf("no plant: %s (%s)\n", c.Kind, c.Left);

    // A kind new to the registers, with no row or with a row that neither names a plant
    // nor says why, is a gap.
    std::vector<TKindCover> blank = covers;
    blank.push_back({"unit: Scratch kind"});
    for (const std::vector<TKindCover>& c : {covers, blank}) {
        const QStringList scratch = CoverGaps(kinds + QStringList{QStringLiteral("unit: Scratch kind")}, c, tests, doesNot);
        ASSERT_EQ(scratch.size(), 1) << scratch.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(scratch.first().startsWith(QStringLiteral("no plant compares the unit: Scratch kind")))
            << scratch.first().toStdString();
    }
}

}  // namespace
}  // namespace kx
