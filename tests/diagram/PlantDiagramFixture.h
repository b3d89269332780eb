// The two-site plant of the diagram tests, made as a user makes it in the main window's
// new project: a heat line from site 1 to site 2 (both ways when asked); a boiler, a CHP
// unit (both may store their heat), a heat store, a heat demand and the spot market on
// site 1; a demand on site 2. Every item is closed in its window once, as after an edit.
#pragma once

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "examples/PlantBuilding.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/StStorageFuelData.h"

#include <initializer_list>

namespace kx::test {

inline TKVBaseData* ItemNamed(TKVMain& Alt, const QString& Name)
{
    TKVBaseData* found = nullptr;
    for (int32_t i = 0; i < Alt.Root().Count(); ++i)
        ForEachNodePreOrder(Alt.Root().Items(i), [&](TKVSubData& n) {
            if (!found && n.GetOwner() && n.BaseData() && n.BaseData()->GetDataName() == Name) found = n.BaseData();
        });
    return found;
}

// What the item's data window does when it closes after an edit.
inline void EditedInForm(TKVMain& Alt, TKVBaseData& Item)
{
    KVMainHooks().ValidateNodeGraphicalComponents(Alt.GetSubData(&Item));
}

// Builds the plant; gives the market's name.
inline QString BuildTwoSiteDiagramPlant(TKVMain& alt, bool OneWay = true)
{
    using examples::NewItem;
    using examples::Node;
    const TExtCondWeather& spot = examples::StartPlantProject(alt, examples::PlantYear(2025));
    const uint32_t site1 = examples::FirstSiteId(alt);
    auto& site2 = NewItem<TSitedata>(alt, Node(alt, 350), 0, "TSitedata", QStringLiteral("Site 2"));
    auto& gas = NewItem<TFuels>(alt, Node(alt, 400), 0, "TFuels", QStringLiteral("Gas"));
    const std::vector<double> hours(24, 1.0);
    auto& town1 = examples::AddHeatDemand(alt, EncodeDate(2025, 1, 1), site1, QStringLiteral("Town 1"), hours);
    auto& town2 = examples::AddHeatDemand(alt, EncodeDate(2025, 1, 1), site2.UniqueID(), QStringLiteral("Town 2"), hours);
    TPriorityPeriods& market = examples::AddSpotMarket(alt, spot);
    auto& line = NewItem<TTransmissionData>(alt, Node(alt, 375), int32_t(kHeatFuelID), "TTransmissionData",
                                            QStringLiteral("Heat line"));
    line.SetSiteA(site1);
    line.SetSiteB(site2.UniqueID());
    line.SetSiteACanTransmitToB(true);
    line.SetSiteBCanTransmitToA(!OneWay);
    TEnergyPlant& boiler = examples::AddUnit(alt, site1, puBoiler, QStringLiteral("Boiler"), QStringLiteral("Gas"),
                                             gas.UniqueID(), 11, 10, {});
    TEnergyPlant& chp = examples::AddUnit(alt, site1, puCHP, QStringLiteral("CHP"), QStringLiteral("Gas"),
                                          gas.UniqueID(), 20, 8, [](TEnergyPlant&, TPowerCurve& pc) {
                                              examples::AddCurveEntry(pc, QStringLiteral("Electricity"), 0, 6);
                                              pc.SetColumnValue(pvElProd, 6.0f);
                                          });
    auto& store = NewItem<TStStorageFuelData>(alt, Node(alt, 650), 0, "TStStorageFuelData", QStringLiteral("Store"));
    store.SetSiteID(site1);
    store.SetFuelId(kHeatFuelID);
    store.SetMaxCapacity(50);
    for (TEnergyPlant* u : {&boiler, &chp}) u->State0()->SetAllowedStorage(kHeatFuelID, true);
    for (TKVBaseData* d :
         std::initializer_list<TKVBaseData*>{&site2, &gas, &line, &town1, &town2, &market, &boiler, &chp, &store})
        EditedInForm(alt, *d);
    return market.GetDataName();
}

}  // namespace kx::test
