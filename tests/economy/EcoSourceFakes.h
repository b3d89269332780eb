// Stand-ins for the calculation objects of units, fuels and markets as the economy's
// formula functions read them: only what a test fills answers, everything else is
// empty or 0, like a project without such items.
#pragma once

#include "economy/EcoCalcSources.h"
#include "economy/EconomyServices.h"

#include <QtCore/QHash>

#include <map>
#include <memory>
#include <vector>

namespace kx::test {

class FakeEcoFuels : public IEcoFuelSource {
public:
    std::vector<uint32_t> Ids;
    std::vector<uint32_t> FuelIds() const override { return Ids; }
    TKVBaseData* Item(uint32_t Fuel) const override
    {
        // Any non-null marker: the functions only ask whether the carrier exists.
        for (uint32_t f : Ids)
            if (f == Fuel) return reinterpret_cast<TKVBaseData*>(const_cast<FakeEcoFuels*>(this));
        return nullptr;
    }
    double FacPowerToEnergy(uint32_t) const override { return 1; }
    double CalorificValue(uint32_t) const override { return 0; }
    double EnergyUnitScaleFactor(uint32_t, const QString&) const override { return 1; }
    QString EnergyUnit(uint32_t) const override { return QStringLiteral("kWh"); }
    QString ReportEnergyUnit(uint32_t) const override { return QStringLiteral("kWh"); }
    QString UnitName(uint32_t) const override { return QString(); }
    QString FuelUnit(uint32_t) const override { return QString(); }
};

// Units by id (index = position in Ids); series and monthly amounts keyed by unit index.
class FakeEcoUnits : public IEcoUnitSource {
public:
    std::vector<uint32_t> Ids;
    std::map<std::pair<int32_t, TEcoUnitSeries>, TTimeValue> Events;
    std::map<std::pair<int32_t, TEcoUnitAnnual>, double> Annuals;
    // (unit index, fuel, output) -> amount of a month in the carrier's own unit.
    std::map<std::tuple<int32_t, uint32_t, bool>, double> MonthlyFuel;
    // The load point Point and its flows: (fuel, output) -> power.
    const TPersistent* Point = nullptr;
    std::map<std::pair<uint32_t, bool>, double> PointFlows;
    bool PointFlow(const TPersistent* P, uint32_t Fuel, bool Output, double& Value) const override
    {
        if (!P || P != Point) return false;
        const auto it = PointFlows.find({Fuel, Output});
        Value = it == PointFlows.end() ? 0.0 : it->second;
        return true;
    }

    int32_t ProductionUnitCount() const override { return int32_t(Ids.size()); }
    int32_t UIDToNdx(uint32_t UnitID) const override
    {
        for (size_t i = 0; i < Ids.size(); ++i)
            if (Ids[i] == UnitID) return int32_t(i);
        return -1;
    }
    uint32_t NdxToUid(int32_t Ndx) const override { return Ndx >= 0 && size_t(Ndx) < Ids.size() ? Ids[size_t(Ndx)] : 0; }
    std::vector<TKVBaseData*> Items;  // by unit index, where a test names its units
    TKVBaseData* Item(int32_t Ndx) const override
    {
        return Ndx >= 0 && size_t(Ndx) < Items.size() ? Items[size_t(Ndx)] : nullptr;
    }
    const TTimeValue* PowerSeries(int32_t, uint32_t, int32_t, bool) const override { return nullptr; }
    std::map<int32_t, TTimeValue> OutputCapacity;  // by unit index, any carrier
    const TTimeValue* CapacitySeries(int32_t Ndx, uint32_t, int32_t, bool Output) const override
    {
        const auto it = OutputCapacity.find(Ndx);
        return Output && it != OutputCapacity.end() ? &it->second : nullptr;
    }
    const TTimeValue* EventSeries(int32_t Ndx, TEcoUnitSeries Kind, int32_t) const override
    {
        const auto it = Events.find({Ndx, Kind});
        return it == Events.end() ? nullptr : &it->second;
    }
    double Annual(int32_t Ndx, TEcoUnitAnnual Kind, int32_t) const override
    {
        const auto it = Annuals.find({Ndx, Kind});
        return it == Annuals.end() ? 0 : it->second;
    }
    double MFullLoadHours(int32_t, int32_t) const override { return 0; }
    double AFuel(int32_t, uint32_t, int32_t, TEcoFlowKind, bool) const override { return 0; }
    double MFuel(int32_t, uint32_t, int32_t, TEcoFlowKind, bool) const override { return 0; }
    double AFuelFuelUnit(int32_t, uint32_t, int32_t, bool) const override { return 0; }
    double MFuelFuelUnit(int32_t Ndx, uint32_t Fuel, int32_t, bool Output) const override
    {
        const auto it = MonthlyFuel.find({Ndx, Fuel, Output});
        return it == MonthlyFuel.end() ? 0 : it->second;
    }
    double AFuelConsumptionCap(int32_t, uint32_t, int32_t) const override { return 0; }
    bool CanUse(int32_t, uint32_t, bool) const override { return true; }
    bool NominalCapacity(int32_t, uint32_t, bool, double&, QString&) const override { return false; }
    const TTimeValue* PrivateWireSeries(int32_t, TEcoPrivateWire, int32_t) const override { return nullptr; }
    bool LevyNone(int32_t) const override { return false; }
    const TTimeValue* BlowOffSeries(uint32_t, int32_t, int32_t) const override { return nullptr; }
    double ABlowOff(uint32_t, int32_t, int32_t) const override { return 0; }
    bool PartLoadToZero(const QString&) const override { return false; }
    // By unit index: its own market and its site (missing: none).
    std::map<int32_t, uint32_t> MarketOf, SiteOf;
    uint32_t MarketID(int32_t Ndx) const override { return MarketOf.count(Ndx) ? MarketOf.at(Ndx) : 0u; }
    uint32_t SiteID(int32_t Ndx) const override { return SiteOf.count(Ndx) ? SiteOf.at(Ndx) : 0u; }
};

// One market with one tariff period; its annual and monthly peaks are given. More
// markets follow it (carrier and site of each) where a test adds them.
class FakeEcoMarkets : public IEcoMarketSource {
public:
    uint32_t Id = 0;
    TTimeValueRec AnnualExportPeak{0, 0};
    TTimeValueRec MonthlyExportPeak{0, 0};
    TTimeValue ExportSeries;
    struct TMore {
        uint32_t Id, Fuel, Site;
    };
    std::vector<TMore> More;
    uint32_t Site = 0;  // of the first market

    int32_t MarketCount() const override { return Id ? 1 + int32_t(More.size()) : 0; }
    int32_t UidToIndex(uint32_t MarketID) const override
    {
        if (!Id || MarketID == 0) return -1;
        if (MarketID == Id) return 0;
        for (size_t i = 0; i < More.size(); ++i)
            if (More[i].Id == MarketID) return int32_t(i) + 1;
        return -1;
    }
    uint32_t IndexToUid(int32_t Ndx) const override
    {
        return Ndx == 0 ? Id : Ndx > 0 && size_t(Ndx) <= More.size() ? More[size_t(Ndx) - 1].Id : 0;
    }
    TKVBaseData* Item(int32_t) const override { return nullptr; }
    int32_t PeriodCount(int32_t) const override { return 1; }
    const TTimeValue* ExchangeSeries(int32_t, int32_t Period, int32_t, bool Export) const override
    {
        return Export && Period == 0 ? &ExportSeries : nullptr;
    }
    double AElec(int32_t, int32_t, int32_t, bool) const override { return 0; }
    double MElec(int32_t, int32_t, int32_t, bool) const override { return 0; }
    double AElecPeak(int32_t, int32_t, int32_t, bool) const override { return 0; }
    bool Peak(int32_t, int32_t Period, int32_t, bool Annual, bool Export, TTimeValueRec& Result) const override
    {
        if (!Export || Period != 0) return false;
        Result = Annual ? AnnualExportPeak : MonthlyExportPeak;
        return true;
    }
    uint32_t FuelId(int32_t Ndx) const override
    {
        return Ndx > 0 && size_t(Ndx) <= More.size() ? More[size_t(Ndx) - 1].Fuel : 103;
    }
    uint32_t SiteID(int32_t Ndx) const override
    {
        return Ndx > 0 && size_t(Ndx) <= More.size() ? More[size_t(Ndx) - 1].Site : Site;
    }
    uint32_t ExternID(int32_t) const override { return 0; }
    const TTimeValue* CO2Series(int32_t, int32_t, bool) const override { return nullptr; }
};

// Installs the stand-ins in EconomyServices() for every alternative.
inline void InstallEcoFakes(const FakeEcoFuels* Fuels, const FakeEcoUnits* Units, const FakeEcoMarkets* Markets)
{
    TEconomyServices& s = EconomyServices();
    if (Fuels) s.FuelSource = [Fuels](TKVMain&) -> const IEcoFuelSource* { return Fuels; };
    if (Units) s.UnitSource = [Units](TKVMain&) -> const IEcoUnitSource* { return Units; };
    if (Markets) s.MarketSource = [Markets](TKVMain&) -> const IEcoMarketSource* { return Markets; };
}

}  // namespace kx::test
