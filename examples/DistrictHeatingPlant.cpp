#include "examples/DistrictHeatingPlant.h"

#include "document/KVMain.h"
#include "editors/ui/EUProductionUnit.h"
#include "examples/EditorSteps.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/StStorageFuelData.h"

#include <stdexcept>

namespace kx::examples {

namespace {

TDistrictHeatingSeries MakeDhSeries()
{
    TDistrictHeatingSeries s;
    static_cast<TPlantYear&>(s) = PlantYear(dh::Year);
    // Heat: a base of hot water and the rest by the degree hours; the spot price makes the
    // boiler cheaper in some hours and the CHP unit in the others.
    s.Demand = HeatDemand(s.Outdoor, 0.6, dh::AnnualHeat);
    return s;
}

// A unit on gas, and for a CHP unit its power output (ElecOut MW).
TEnergyPlant& DhAddGasUnit(TKVMain& Alt, uint32_t SiteId, uint32_t GasId, const QString& Name, double GasIn,
                           double HeatOut, double ElecOut)
{
    return AddUnit(Alt, SiteId, ElecOut > 0 ? puCHP : puBoiler, Name, dh::Gas, GasId, GasIn, HeatOut,
                   [&](TEnergyPlant&, TPowerCurve& pc) {
                       if (ElecOut > 0) {
                           AddCurveEntry(pc, QStringLiteral("Electricity"), 0, ElecOut);
                           pc.SetColumnValue(pvElProd, float(ElecOut));
                       }
                   });
}

// The same unit added from the units grid's menu and typed into the production-unit
// editor: the gas it burns as the formula of its heat (and power) over its efficiency.
TEnergyPlant& DhEnterGasUnit(TKVMain& Alt, const QString& Name, const QString& GasIn, double HeatOut, double ElecOut)
{
    return AddUnitInEditor(Alt, ElecOut > 0 ? QStringLiteral("CHP") : QStringLiteral("Boiler"), Name, [&](QWidget* W) {
        auto* f = W->findChild<TEUProductionUnit*>();
        if (!f) throw std::runtime_error("the new unit opened in no production-unit editor");
        EnterFuelUnit(*f, dh::Gas, GasIn, HeatOut, ElecOut);
    });
}

}  // namespace

const TDistrictHeatingSeries& DistrictHeatingSeries()
{
    static const TDistrictHeatingSeries s = MakeDhSeries();
    return s;
}

namespace {

// The series of Years calendar years from dh::Year on, one after another.
TDistrictHeatingSeries DhSeriesOfYears(int Years)
{
    TDistrictHeatingSeries s;
    for (int y = 0; y < Years; ++y) {
        const TPlantYear year = PlantYear(dh::Year + y);
        if (y == 0) s.Start = year.Start;
        s.End = year.End;
        s.Outdoor.insert(s.Outdoor.end(), year.Outdoor.begin(), year.Outdoor.end());
        s.Spot.insert(s.Spot.end(), year.Spot.begin(), year.Spot.end());
        const std::vector<double> demand = HeatDemand(year.Outdoor, 0.6, dh::AnnualHeat);
        s.Demand.insert(s.Demand.end(), demand.begin(), demand.end());
    }
    return s;
}

}  // namespace

void BuildDistrictHeatingPlant(TKVMain& Alt, const TDistrictHeatingOptions& Options)
{
    const TDistrictHeatingSeries years = Options.Years > 1 ? DhSeriesOfYears(Options.Years) : TDistrictHeatingSeries();
    const TDistrictHeatingSeries& s = Options.Years > 1 ? years : DistrictHeatingSeries();
    const TExtCondWeather& spot = StartPlantProject(Alt, s);
    if (Options.MilpSolver >= 0) {
        GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
        GetProjectIDCalc()->GetData()->SetSolverEngine(TKxSolverEngine(Options.MilpSolver));
    }

    TKVSubData& sites = Node(Alt, ridSitesDataCalc);
    if (sites.SubData().Count() == 0) throw std::runtime_error("the new project has no site");
    const uint32_t siteId = sites.SubData().Items(0).BaseData()->UniqueID();

    auto& gas = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", dh::Gas);
    const uint32_t gasId = gas.UniqueID();

    if (Options.MonthlyHeat.empty())
        AddHeatDemand(Alt, s.Start, siteId, QStringLiteral("Town"), s.Demand);
    else
        AddMonthlyHeatDemand(Alt, s.Start, siteId, QStringLiteral("Town"), Options.MonthlyHeat);
    const TPriorityPeriods& market = Options.TariffMarket
                                         ? AddOnePeriodTariffMarket(Alt, QStringLiteral("Tariff"), QStringLiteral("Day"))
                                         : AddSpotMarket(Alt, spot);

    std::vector<TEnergyPlant*> plants;
    const auto boiler = [&] {
        if (Options.UnitsInEditor)
            plants.push_back(&DhEnterGasUnit(Alt, dh::Boiler, QStringLiteral("12/0.92"), dh::BoilerHeat, 0));
        else
            plants.push_back(&DhAddGasUnit(Alt, siteId, gasId, dh::Boiler, dh::BoilerGas, dh::BoilerHeat, 0));
    };
    const auto chp = [&] {
        if (Options.UnitsInEditor) {
            // The power goes to the project's first market, the one above.
            plants.push_back(&DhEnterGasUnit(Alt, dh::Chp, QStringLiteral("(4+3.6)/0.88"), dh::ChpHeat, dh::ChpElec));
            if (plants.back()->ElectricityMarketID() != market.UniqueID())
                throw std::runtime_error("the CHP unit sells on no market");
        } else {
            plants.push_back(&DhAddGasUnit(Alt, siteId, gasId, dh::Chp, dh::ChpGas, dh::ChpHeat, dh::ChpElec));
            plants.back()->SetElectricityMarketID(market.UniqueID());
        }
    };
    if (Options.BoilerFirst) {
        boiler();
        chp();
    } else {
        chp();
        boiler();
    }

    if (Options.WithStore) {
        AddHeatStore(Alt, siteId, dh::StoreCapacity, Options.StoreChargePower, Options.StoreLossAtFull,
                     Options.StoreLossAtEmpty);
        // A heat store on the site's heat: the units put their heat into it where they
        // may (the unit form's "store" choice).
        for (TEnergyPlant* plant : plants) plant->State0()->SetAllowedStorage(kHeatFuelID, true);
    }

    // The operation strategy's default is the minimum of net production costs.
    TStrategyData& strategy = DefaultStrategy(Alt);
    if (Options.HighPriorityUnit >= 0)
        plants[Options.BoilerFirst == (Options.HighPriorityUnit == 0) ? 0 : 1]->SetAutoPrioType(aptHigh);
    if (!Options.UserPriorities.empty()) {
        strategy.SetStrategyMode(smUserDefined);
        // The priority table: the first unit named gets priority 1, the next 2.
        const QString names[] = {dh::Boiler, dh::Chp};
        for (TEnergyPlant* plant : plants)
            for (size_t k = 0; k < Options.UserPriorities.size(); ++k)
                if (plant->GetDataName() == names[Options.UserPriorities[k]])
                    plant->State0()->PrioritiesNew().SetItem(0, double(k + 1));
    }

    if (Options.TariffMarket)
        AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"),
                   QStringLiteral("Output(CHP;Electricity)"), dh::TariffPrice, QString());
    else
        AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"),
                   QStringLiteral("Output(CHP;Electricity)"), 1, dh::Spot + QStringLiteral("(_)"));
    AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
               QStringLiteral("Input(CHP;Boiler;Gas)"), dh::GasPrice, QString());
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    DrawPlantDiagram(Alt);
}

}  // namespace kx::examples
