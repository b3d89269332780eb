#include "examples/TwoSitePlant.h"

#include "document/KVMain.h"
#include "editors/ui/EUHeatPumpfrm.h"
#include "editors/ui/EUProductionUnit.h"
#include "examples/EditorSteps.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/StrategyData.h"
#include "sites/TransmissionData.h"
#include "units/EnergyPlant.h"
#include "units/HeatPumpData.h"
#include "units/PowerCurveData.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>

#include <functional>
#include <stdexcept>

namespace kx::examples {

namespace tsp {
const QString& UnitName(int Unit)
{
    static const QString names[] = {HeatPump, Boiler1, Boiler2, ElBoiler};
    return names[Unit];
}
}  // namespace tsp

namespace {

// The shapes of the one-site district-heating plant, the heat of each site a base of
// hot water plus a share of the degree hours (site 1 peaks at about 7 MW, site 2 at
// about 4 MW); the spot price is below the gas boilers' cost per MWh of heat in some
// hours and above it in the others.
TTwoSiteSeries MakeTsSeries()
{
    TTwoSiteSeries s;
    static_cast<TPlantYear&>(s) = PlantYear(tsp::Year);
    s.Demand[0] = HeatDemand(s.Outdoor, 0.4, tsp::AnnualHeat1);
    s.Demand[1] = HeatDemand(s.Outdoor, 0.3, tsp::AnnualHeat2);
    return s;
}

// The heat-pump form's design point and temperatures: constant temperatures at the
// design point keep the COP at its design value. The power curve holds the same point.
void TsSetHeatPumpDesign(THeatPumpData& Hp, double Heat, double Elec)
{
    Hp.SetCOP(Heat / Elec);
    Hp.SetMaxHeatCapacity(Heat);
    Hp.SetElectricalCapacity(Elec);
    // deg C
    Hp.SetHeatedFrom(40);
    Hp.SetHeatedFromExprStr(QStringLiteral("40"));
    Hp.SetHeatedTo(70);
    Hp.SetHeatedToExprStr(QStringLiteral("70"));
    Hp.SetCooledFrom(10);
    Hp.SetCooledFromExprStr(QStringLiteral("10"));
    Hp.SetCooledTo(5);
    Hp.SetCooledToExprStr(QStringLiteral("5"));
    Hp.SetCutOffWhenCooled(-50);
}

// A heat-only unit, its heat allowed onto the site's lines (the unit form's "transmit"
// choice); on electricity it buys from the market MarketId.
TEnergyPlant& TsAddHeatUnit(TKVMain& Alt, uint32_t SiteId, TProductionUnitType Type, const QString& Name,
                            const QString& Input, uint32_t InputId, double In, double Heat, uint32_t MarketId)
{
    return AddUnit(Alt, SiteId, Type, Name, Input, InputId, In, Heat, [&](TEnergyPlant& u, TPowerCurve& pc) {
        if (InputId == kElectricityFuelID) {
            pc.SetColumnValue(pvElCon, float(In));
            u.SetElectricityMarketID(MarketId);
        }
        u.State0()->SetAllowedTransmit(kHeatFuelID, true);
        if (Type == puElHeatPump) TsSetHeatPumpDesign(u.HeatPump(), Heat, In);
    });
}

// A unit on fuel typed into the production-unit editor on the site SiteName, its heat
// allowed onto the line; In the typed formula of its input (its heat over its
// efficiency, which the editor keeps exactly).
TEnergyPlant& TsEnterHeatUnit(TKVMain& Alt, const QString& Entry, const QString& SiteName, const QString& Name,
                              const QString& Input, const QString& In, double Heat)
{
    return AddUnitInEditor(Alt, Entry, Name, [&](QWidget* W) {
        auto* f = W->findChild<TEUProductionUnit*>();
        if (!f) throw std::runtime_error("the new unit opened in no production-unit editor");
        ChooseEntry(f->cboSites, SiteName, QStringLiteral("Site"));
        EnterFuelUnit(*f, Input, In, Heat, 0, false, true);
    });
}

// The heat pump typed into the heat-pump editor on site 1: its design point, and the
// actual temperatures constant at it, which keep the COP at its design value.
TEnergyPlant& TsEnterHeatPump(TKVMain& Alt, const QString& SiteName)
{
    return AddUnitInEditor(Alt, QStringLiteral("Electric Heat Pump"), tsp::HeatPump, [&](QWidget* W) {
        auto* f = W->findChild<TEUHeatPumpForm*>();
        if (!f) throw std::runtime_error("the new heat pump opened in no heat-pump editor");
        ChooseEntry(f->cboSites, SiteName, QStringLiteral("Site"));
        ChooseEntry(f->cbElectricityInput, QStringLiteral("Electricity"), QStringLiteral("Electricity input"));
        ChooseEntry(f->vPowerUnitElec, QStringLiteral("MW"), QStringLiteral("Electrical Capacity unit"));
        const double elec = tsp::HeatPumpHeat / tsp::HeatPumpCop;
        TypeNumber(f->edElectricalCapacity, QString::number(elec, 'g', 15), elec, QStringLiteral("Electrical Capacity"));
        TypeNumber(f->edMinElecCapacity, QStringLiteral("0"), 0, QStringLiteral("Min. electrical load"));
        TypeNumber(f->edHeatPumpCOP, QString::number(tsp::HeatPumpCop, 'g', 15), tsp::HeatPumpCop,
                   QStringLiteral("Heat pump COP"));
        // deg C
        TypeNumber(f->edHeatedFrom, QStringLiteral("40"), 40, QStringLiteral("Heated from"));
        TypeNumber(f->edHeatedTo, QStringLiteral("70"), 70, QStringLiteral("Heated to"));
        TypeNumber(f->edCooledFrom, QStringLiteral("10"), 10, QStringLiteral("Cooled from"));
        TypeNumber(f->edCooledDownTo, QStringLiteral("5"), 5, QStringLiteral("Cooled down to"));
        ChooseEntry(f->vPowerUnitHeat, QStringLiteral("MW"), QStringLiteral("Heat output unit"));
        TypeNumber(f->edMaxHeatCapacity, QString::number(tsp::HeatPumpHeat, 'g', 15), tsp::HeatPumpHeat,
                   QStringLiteral("Heat output restricted to"));
        TypeInto(f->HeatedFromTextEdit, QStringLiteral("40"), QStringLiteral("Actual temperatures, Heated from"));
        TypeInto(f->HeatedToTextEdit, QStringLiteral("70"), QStringLiteral("Actual temperatures, Heated to"));
        TypeInto(f->CooledFromTextEdit, QStringLiteral("10"), QStringLiteral("Actual temperatures, Cooled from"));
        TypeInto(f->CooledDowntoTextEdit, QStringLiteral("5"), QStringLiteral("Actual temperatures, Cooled down to"));
        TypeNumber(f->edCutOffWhenCooled, QStringLiteral("-50"), -50, QStringLiteral("Cut off when Cooled from is below"));
        ChooseEntry(f->cbOutputEnergyType, QStringLiteral("Heat"), QStringLiteral("Output energy type"));
        AllowHeatTo(*f, false, true);
    });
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
    const TExtCondWeather& spot = StartPlantProject(Alt, s);

    TKVSubData& sites = Node(Alt, ridSitesDataCalc);
    if (sites.SubData().Count() != 1) throw std::runtime_error("the new project has not one site");
    const uint32_t site1 = sites.SubData().Items(0).BaseData()->UniqueID();
    auto& site2Item = NewItem<TSitedata>(Alt, sites, 0, "TSitedata", QStringLiteral("Site 2"));
    // Its diagram and its symbol on the overview come before any line reaches it.
    EditedInWindow(Alt, site2Item);
    const uint32_t site2 = site2Item.UniqueID();

    const uint32_t gas = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", tsp::Gas).UniqueID();
    AddHeatDemand(Alt, s.Start, site1, QStringLiteral("Town 1"), s.Demand[0]);
    AddHeatDemand(Alt, s.Start, site2, QStringLiteral("Town 2"), s.Demand[1]);
    const TPriorityPeriods& market = AddSpotMarket(Alt, spot);

    // The line as the transmission form leaves it: heat, site 1 to site 2 and back, a
    // capacity and a constant loss, both in MW.
    AddHeatLine(Alt, site1, site2, tsp::Line, tsp::LineCapacity, tsp::LineLoss, Options.CapacityAsFormula);

    std::array<TEnergyPlant*, tsp::UnitCount> plants{};
    const uint32_t elec = kElectricityFuelID, mkt = market.UniqueID();
    const QString site1Name = sites.SubData().Items(0).BaseData()->GetDataName();
    const auto inOrder = [&](const std::function<void()>& Site1, const std::function<void()>& Site2) {
        if (Options.Site1First) {
            Site1();
            Site2();
        } else {
            Site2();
            Site1();
        }
    };
    if (Options.UnitsInEditors) {
        inOrder(
            [&] {
                plants[tsp::uHeatPump] = &TsEnterHeatPump(Alt, site1Name);
                plants[tsp::uBoiler1] = &TsEnterHeatUnit(Alt, QStringLiteral("Boiler"), site1Name, tsp::Boiler1,
                                                         tsp::Gas, QStringLiteral("10/0.9"), tsp::Boiler1Heat);
            },
            [&] {
                plants[tsp::uBoiler2] = &TsEnterHeatUnit(Alt, QStringLiteral("Boiler"), site2Item.GetDataName(),
                                                         tsp::Boiler2, tsp::Gas, QStringLiteral("8/0.92"),
                                                         tsp::Boiler2Heat);
                plants[tsp::uElBoiler] = &TsEnterHeatUnit(Alt, QStringLiteral("Electric Boiler"),
                                                          site2Item.GetDataName(), tsp::ElBoiler,
                                                          QStringLiteral("Electricity"), QStringLiteral("4/0.99"),
                                                          tsp::ElBoilerHeat);
            });
        for (int u = 0; u < tsp::UnitCount; ++u) {
            const uint32_t site = tsp::UnitSite[size_t(u)] == 0 ? site1 : site2;
            if (plants[size_t(u)]->GetSiteID() != site)
                throw std::runtime_error("the editor put " + tsp::UnitName(u).toStdString() + " on another site");
        }
        for (const int u : {int(tsp::uHeatPump), int(tsp::uElBoiler)})
            if (plants[size_t(u)]->ElectricityMarketID() != mkt)
                throw std::runtime_error(tsp::UnitName(u).toStdString() + " buys on no spot market");
    }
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
    if (!Options.UnitsInEditors) inOrder(makeSite1, makeSite2);

    TStrategyData& strategy = DefaultStrategy(Alt);
    if (!Options.UserPriorities.empty()) {
        strategy.SetStrategyMode(smUserDefined);
        // The strategy editor's table with one column (a spot market has no tariff
        // periods): the first unit named gets priority 1, the next 2, ...
        for (size_t k = 0; k < Options.UserPriorities.size(); ++k)
            plants[size_t(Options.UserPriorities[k])]->State0()->PrioritiesNew().SetItem(0, double(k + 1));
    }

    const QString expenditures = QStringLiteral("Operation expenditures");
    AddPayment(Alt, expenditures, QStringLiteral("Gas purchase"),
               QStringLiteral("Input(%1;%2;%3)").arg(tsp::Boiler1, tsp::Boiler2, tsp::Gas), tsp::GasPrice, QString());
    AddPayment(Alt, expenditures, QStringLiteral("Electricity purchase"),
               QStringLiteral("Input(%1;%2;Electricity)").arg(tsp::HeatPump, tsp::ElBoiler), 1,
               tsp::Spot + QStringLiteral("(_)"));
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    DrawPlantDiagram(Alt);
}

}  // namespace kx::examples
