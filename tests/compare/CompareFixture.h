// The project the comparison tests compare: the district-heating plant with a second heat
// demand "Hall" as the reference, and two alternatives made by the main window's "Create
// alternative": alternative 1 adds a heat pump and drops the hall, alternative 2 adds a
// battery, a site "East" fed by a heat line from site 1 with a demand of its own there,
// and a maintenance payment.
#pragma once

#include <gtest/gtest.h>

#include <QtGui/QAction>

#include "app/ui/KXRibbon.h"
#include "examples/PlantBuilding.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "tests/app/StartedPlant.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/HeatPumpData.h"
#include "units/PowerCurveData.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StStorageFuelData.h"

namespace kx::test {

inline const QString Hall = QStringLiteral("Hall"), HeatPump = QStringLiteral("Heat pump"),
                     Battery = QStringLiteral("Battery"), East = QStringLiteral("East"),
                     EastTown = QStringLiteral("East town");

inline TKVSubData* NodeNamed(TKVSubData& Parent, const QString& Name)
{
    for (int32_t i = 0; i < Parent.SubData().Count(); ++i) {
        TKVSubData& n = Parent.SubData().Items(i);
        if (n.BaseData() && n.BaseData()->GetDataName() == Name) return &n;
        if (TKVSubData* below = NodeNamed(n, Name)) return below;
    }
    return nullptr;
}

inline void AddHall(TKVMain& Alt)
{
    AddMonthlyHeatDemand(Alt, DistrictHeatingSeries().Start, FirstSiteId(Alt), Hall, std::vector<double>(12, 150));
}

// An electric heat pump of 3 MW heat for 1 MW power bought on the spot market, its
// temperatures constant at the design point.
inline void AddHeatPump(TKVMain& Alt)
{
    const uint32_t market = GetPriorityPeriodsCalc()->GetData(mmtWholesale, 0)->UniqueID();
    AddUnit(Alt, FirstSiteId(Alt), puElHeatPump, HeatPump, QStringLiteral("Electricity"), kElectricityFuelID, 1, 3,
            [market](TEnergyPlant& U, TPowerCurve& Pc) {
                Pc.SetColumnValue(pvElCon, 1);
                U.SetElectricityMarketID(market);
                THeatPumpData& hp = U.HeatPump();
                hp.SetCOP(3);
                hp.SetMaxHeatCapacity(3);
                hp.SetElectricalCapacity(1);
                hp.SetHeatedFrom(40);
                hp.SetHeatedFromExprStr(QStringLiteral("40"));
                hp.SetHeatedTo(70);
                hp.SetHeatedToExprStr(QStringLiteral("70"));
                hp.SetCooledFrom(10);
                hp.SetCooledFromExprStr(QStringLiteral("10"));
                hp.SetCooledTo(5);
                hp.SetCooledToExprStr(QStringLiteral("5"));
                hp.SetCutOffWhenCooled(-50);
            });
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

inline void AddBattery(TKVMain& Alt)
{
    auto& battery = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), 5, "TStStorageFuelData", Battery);
    battery.SetSiteID(FirstSiteId(Alt));
    battery.SetMaxCapacityEx(QStringLiteral("2"));
    battery.SetInletCapacityEx(QStringLiteral("1"));
    battery.SetOutletCapacityEx(QStringLiteral("1"));
    battery.SetInletEfficiency(95);
    battery.SetOutletEfficiency(95);
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

// The site East with 1,200 MWh of heat a month, fed only by a heat line from site 1
// (0.05 MW loss), the heat of site 1's units allowed onto the line.
inline void AddEastWithLine(TKVMain& Alt, double LineCapacity = 2)
{
    auto& east = NewItem<TSitedata>(Alt, Node(Alt, ridSitesDataCalc), 0, "TSitedata", East);
    EditedInWindow(Alt, east);
    AddMonthlyHeatDemand(Alt, DistrictHeatingSeries().Start, east.UniqueID(), EastTown, std::vector<double>(12, 1200));
    auto& line = NewItem<TTransmissionData>(Alt, Node(Alt, ridTransmissionCalc), int32_t(kHeatFuelID),
                                            "TTransmissionData", QStringLiteral("Heat line"));
    line.SetSiteA(FirstSiteId(Alt));
    line.SetSiteB(east.UniqueID());
    line.SetSiteACanTransmitToB(true);
    line.SetCapPowerUnitStr(QStringLiteral("MW"));
    line.SetLossPowerUnitStr(QStringLiteral("MW"));
    line.SetCapacity(LineCapacity);
    line.SetLoss(0.05f);
    EditedInWindow(Alt, line);
    for (const QString& unit : {dh::Boiler, dh::Chp})
        if (TEnergyPlant* u = GetEnergyPlantCalc()->DataNameEnergyPlantData(unit))
            u->State0()->SetAllowedTransmit(kHeatFuelID, true);
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

class TCompareProjectTest : public TStartedPlantTest {
protected:
    explicit TCompareProjectTest(QString Hint) : TStartedPlantTest(std::move(Hint)) {}

    // The reference and the two alternatives, not calculated; the reference current.
    void StartWithThreeAlternatives()
    {
        StartWith([](TKVMain& Alt) {
            BuildDistrictHeatingPlant(Alt, {});
            AddHall(Alt);
        });
        FForm->btCreateAlternativeClick();
        FForm->btCreateAlternativeClick();
        ASSERT_EQ(KVMainList().Count(), 3);
        TKVMain& one = *KVMainList().Items(1);
        SetCurrentKVMain(&one);
        AddHeatPump(one);
        one.DelData(NodeNamed(*one.SubDataById(ridDemandCalc), Hall), false);
        one.RootDataRegister().UpdateInternalData(0, 0);
        TKVMain& two = *KVMainList().Items(2);
        SetCurrentKVMain(&two);
        AddBattery(two);
        AddEastWithLine(two);
        AddPayment(two, QStringLiteral("Operation expenditures"), QStringLiteral("Maintenance"),
                   QStringLiteral("Input(Boiler;Gas)"), 2, QString());
        two.RootDataRegister().UpdateInternalData(0, 0);
        SetCurrentKVMain(KVMainList().Items(0));
    }
    // Clicks the ribbon's "Energy Conversion" of "Compare"; gives the report window of the
    // current alternative.
    TKVBaseReportForm* OpenComparison()
    {
        QAction* a = FForm->Ribbon()->Action(QStringLiteral("bbtCompEnergy"));
        EXPECT_NE(a, nullptr);
        if (!a) return nullptr;
        EXPECT_TRUE(a->isEnabled());
        a->trigger();
        return CurrentKVMain() ? CurrentKVMain()->ReportFormByID(21000) : nullptr;
    }
};

}  // namespace kx::test
