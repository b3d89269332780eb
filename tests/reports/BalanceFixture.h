// The results project of the result views (one site "North" with a gas boiler, July
// 2024 to January 2026) with a heat demand "Town" and the items the balance and report
// tests add: a second site with a heat line, a rejection unit, a tariff market, an idle
// unit, heat no consumer took.
#pragma once

#include "tests/results/ResultsFixture.h"

#include "document/KVSubData.h"
#include "reports/results/EnergyBalanceLists.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/RejectionData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "units/PriorityPeriodsCalc.h"

#include <ostream>
#include <vector>

namespace kx::test {

// What a row shows: name, energy, share, peak (NoPeakValue: none).
struct TRowSeen {
    QString Name;
    double Energy, Pct, Peak;
};

inline void PrintTo(const TRowSeen& R, std::ostream* os)
{
    *os << R.Name.toStdString() << " " << R.Energy << " " << R.Pct << "% peak " << R.Peak;
}

inline bool operator==(const TRowSeen& A, const TRowSeen& B)
{
    auto near = [](double x, double y) { return std::abs(x - y) <= 1e-6 * std::max(1.0, std::abs(y)); };
    return A.Name == B.Name && near(A.Energy, B.Energy) && near(A.Pct, B.Pct) && near(A.Peak, B.Peak);
}

constexpr double NP = NoPeakValue;

// The boiler's heat over hours [H0, H1) of the calculation.
inline double HeatOfHours(int64_t H0, int64_t H1)
{
    double sum = 0;
    for (int64_t h = H0; h < H1; ++h) sum += ConvHeatAt(h);
    return sum;
}

class BalanceProject : public ResultsProject {
public:
    void SetUp() override
    {
        ResultsProject::SetUp();
        auto& node = static_cast<TKVSubData&>(ConvRootNode(*Main, "TKVBaseData", ridDemandCalc).SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TDemandData"));
        Town = static_cast<TDemandData*>(node.BaseData());
        Town->SetDataName(QStringLiteral("Town"));
        Town->Initialize(100);
        Town->SetSiteID(Site->UniqueID());
        Refresh();
        TDemandCalc& demands = *GetDemandCalc();
        demands.SetFullPeriodCalculated(true);
        demands.InitializeResultArrays(18);
        TEnergyPlantCalc& units = *GetEnergyPlantCalc();
        for (int32_t m = 0; m < 18; ++m) {
            demands.SetMDemand(m, 100, 0, 0, -1, 1000 + m);
            demands.SetMDemandPeak(m, 100, 0, m == 4 ? 9.5 : 2);
            units.SetMFuelProductionPeak(m, 0, 0, m == 2 ? 6.5 : 5);
        }
    }
    void Refresh() { Main->RootDataRegister().UpdateInternalData(0, 0); }
    void ShowZeroRows() { Pid->SetUseZeroSumValuesInReports(true); }

    TSitedata& AddSouth()
    {
        auto& south = static_cast<TKVSubData&>(Main->SubDataById(ridSitesDataCalc)->SubData().AddItem());
        south.SetDataClassName(QStringLiteral("TSitedata"));
        south.BaseData()->SetDataName(QStringLiteral("South"));
        return *static_cast<TSitedata*>(south.BaseData());
    }
    // A heat line from North to South only, with a loss; 10 MWh a month sent, 0.5 lost,
    // 3 MW at most.
    void AddLine(TSitedata& South)
    {
        auto& ln = static_cast<TKVSubData&>(ConvRootNode(*Main, "TKVBaseData", ridTransmissionCalc).SubData().AddItem());
        ln.SetDataClassName(QStringLiteral("TTransmissionData"));
        auto& line = *static_cast<TTransmissionData*>(ln.BaseData());
        line.SetDemandType(dtHeat);
        line.SetFuelId(100);
        line.SetSiteA(Site->UniqueID());
        line.SetSiteB(South.UniqueID());
        line.SetSiteBCanTransmitToA(false);
        line.SetLoss(5);
        Refresh();
        for (int32_t m = 0; m < 18; ++m) {
            line.MTransmittedAB().SetItem(m, 10);
            line.MLossAB().SetItem(m, 0.5);
            line.MMaxTransmittedAB().SetItem(m, 3);
        }
    }
    // A rejection unit at North that rejects 1.5 MW of heat through July 2024.
    void AddRejection()
    {
        auto& node = static_cast<TKVSubData&>(Main->SubDataById(ridEnergyPlantCalc)->SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TEnergyPlant"));
        auto& cooler = *static_cast<TEnergyPlant*>(node.BaseData());
        cooler.SetDataName(QStringLiteral("Cooler"));
        cooler.Initialize(20);
        cooler.SetSiteID(Site->UniqueID());
        cooler.RejectionData().SetBlowOffCapacity(5);
        Refresh();
        auto ts = std::make_unique<TTimeValue>();
        ts->InsertTimeValue(EncodeDate(2024, 7, 1), 1.5);
        ts->InsertTimeValue(EncodeDate(2024, 8, 1), 0);
        GetEnergyPlantCalc()->SetABlowOffTimeseries(100, 0, 0, std::move(ts));
    }
    // An electricity market with three tariff periods, sales of 10 and 5 MWh in July 2024
    // in the first two, nothing bought.
    TPriorityPeriods& AddTariffMarket()
    {
        auto& node = static_cast<TKVSubData&>(
            ConvRootNode(*Main, "TKVBaseData", ridPriorityPeriodsCalc).SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TPriorityPeriods"));
        auto& m = *static_cast<TPriorityPeriods*>(node.BaseData());
        m.SetDataName(QStringLiteral("Grid"));
        m.SetUniqueID(610);
        m.Initialize(103);
        m.SetMainMarketType(mmtWholesale);
        m.SetMarketType(mtFixedTariffsUserDef);
        m.SetPeriodNames({QStringLiteral("Day"), QStringLiteral("Evening"), QStringLiteral("Night")});
        Refresh();
        TPriorityPeriodsCalc& markets = *GetPriorityPeriodsCalc();
        markets.SetFullPeriodCalculated(true);
        markets.InitializeResultArrays(18);
        markets.SetMElecSale(0, 0, 0, 10);
        markets.SetMElecSale(0, 1, 0, 5);
        markets.SetMElecSalePeak(0, 0, 0, 1.25);
        markets.SetMElecSalePeak(0, 1, 0, 0.75);
        return m;
    }
    // A second gas unit that never ran.
    void AddIdleUnit()
    {
        auto& node = static_cast<TKVSubData&>(Main->SubDataById(ridEnergyPlantCalc)->SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TEnergyPlant"));
        auto& spare = *static_cast<TEnergyPlant*>(node.BaseData());
        spare.SetDataName(QStringLiteral("Spare"));
        spare.Initialize(0);
        spare.State0()->SetProductionUnitType(puBoiler);
        TPowerCurve& pc = spare.State0()->PowerCurve().Items(0);
        for (auto [fuel, in, out] : {std::tuple{"Gas", 5.0, 0.0}, std::tuple{"Heat", 0.0, 4.0}}) {
            TenergyType& e = pc.energyTypes().Add();
            e.SeteName(QString::fromLatin1(fuel));
            e.SeteType(kEnergyTypeFuel);
            e.Input().SetValue(in);
            e.Output().SetValue(out);
        }
        spare.UpdateEnergyTypeFuelDic(false);
        spare.State0()->FuelInputIDs().SetCount(1);
        spare.State0()->FuelInputIDs().SetItem(0, 900);
        spare.SetSiteID(Site->UniqueID());
        Refresh();
    }
    // 1 MW of heat no consumer took, through August 2025 only.
    void AddMissingConsumption()
    {
        auto ts = std::make_unique<TTimeValue>();
        ts->InsertTimeValue(EncodeDate(2025, 7, 1), 0);
        ts->InsertTimeValue(EncodeDate(2025, 8, 1), 1);
        ts->InsertTimeValue(EncodeDate(2025, 9, 1), 0);
        ts->InsertTimeValue(EncodeDate(2026, 1, 1), 0);
        Site->AInternalMissingConsumption().Add(100, 1, std::move(ts));
    }

    // A balance as the annual report builds it.
    static std::vector<TRowSeen> Balance(TResolutionRec R)
    {
        TEnergyRecList list;
        if (R._Concerns == ccDemands_consumptions) {
            AddDemandSideRecs(R, list);
            AddSharesAndTotal(list);
            AddMissingConsumptionRec(R, list);
        } else {
            AddSupplySideRecs(R, list);
            AddSharesAndTotal(list);
            AddMissingProductionRec(R, list);
        }
        std::vector<TRowSeen> rows;
        for (const TEnergyRec& r : list) rows.push_back({r.Name, r.Energy, r.EnergyPct, r.MaxPower});
        return rows;
    }

    TDemandData* Town = nullptr;
};

}  // namespace kx::test
