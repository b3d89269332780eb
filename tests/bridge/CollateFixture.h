// Collation targets kept in plain maps, and a small engine model of one site with a gas
// boiler, a heat demand and optional stores, for the tests of the collation driver.
#pragma once

#include "bridge/EngDataCalcContext.h"
#include "bridge/EngDataCollate.h"
#include "platform/rtl/DateUtils.h"

#include <map>
#include <memory>
#include <tuple>

namespace kx::test {

// Answers the collation driver from plain public fields and keeps what it writes in maps, so that
// a test can set inputs directly and read results back by key. A test fills the fields, runs a
// collation against the targets object, then looks into the maps. Time series are made on demand
// and owned by the maps, while engine units are looked up in the real model, so the model pointer
// has to be set before carriers are queried. Clearing a map between two runs destroys its series
// and any pointers handed out to them.
class TCollateFakeStore : public TCollateStore {
public:
    double Unused = 0;
    double Ultimo = 0;
    std::map<std::pair<int, int>, std::unique_ptr<TTimeValue>> Ts;
    std::map<std::pair<int, int>, double> Monthly;  // (kind, month)
    std::map<int, double> Cycles, LastContent;
    // Stays at -1 until SetOptiResultSize is called, so a written size of 0 can be told from no
    // write at all.
    double Opti = -1;
    bool InsideIsOutside = false;  // a node store's inside series read from its outside ones
    double UnusedCapacity(TDateTime) override { return Unused; }
    double UltimoStorage(TDateTime) override { return Ultimo; }
    // Returns the store's series of a kind and year index, or null if it was never made and Create
    // is false. The map owns the series; the returned pointer lasts until its entry is replaced or
    // erased.
    TTimeValue* Series(TCollStoreSeries Kind, int32_t Y, bool Create) override
    {
        // The inside kinds fall back to the outside ones while they have no entry of their own.
        // Create is not passed on: such a call makes no series and returns null if the outside one
        // is absent. Set InsideIsOutside before the first read, because a plain read leaves a null
        // entry below, which counts as present and would switch the fallback off.
        if (InsideIsOutside && !Ts.count({int(Kind), Y})) {
            if (Kind == TCollStoreSeries::InternalInput) return Series(TCollStoreSeries::Input, Y, false);
            if (Kind == TCollStoreSeries::InternalOutput) return Series(TCollStoreSeries::Output, Y, false);
        }
        // The lookup inserts an empty pointer for a new key even when Create is false, so test the
        // pointer, not the map's size or count, to learn whether a series exists.
        auto& p = Ts[{int(Kind), Y}];
        if (!p && Create) p = std::make_unique<TTimeValue>();
        return p.get();
    }
    // The flag that redirects Series is also what the driver is told, so the two answers cannot
    // disagree.
    bool ReadInsideAsOutside() override { return InsideIsOutside; }
    void SetMonthly(TCollStoreSeries Kind, int32_t M, double V) override { Monthly[{int(Kind), M}] = V; }
    void SetMCycles(int32_t M, double V) override { Cycles[M] = V; }
    void SetLastContent(int32_t M, double V) override { LastContent[M] = V; }
    void SetOptiResultSize(double V) override { Opti = V; }
};

// A fuel has two identities: its position in Fuels, used as fuel index, and Uid, used where a
// method takes an unsigned Fuel. With Fuels = {103, 100, 7}, uid 7 is index 2.
struct TCollateFakeFuel {
    uint32_t Uid;
    QString Name;
    // Returned unchanged by FacPowerToEnergy; the default of 1 leaves the numbers of power and
    // energy equal.
    double Fac = 1;
};

struct TCollateFakeDemand {
    uint32_t Fuel;
    // Index into Sites, counted from 0, not a site uid.
    int32_t Site = 0;
    double Power = 0;  // constant demand
};

class TCollateFakeTargets : public TEngCollateTargets {
public:
    TEngCollateFlags F;
    TEcoCollateCalendar Cal;
    std::vector<TCollateFakeFuel> Fuels;
    std::vector<QString> Sites{QStringLiteral("Site")};
    // Unit u is the conversion unit (node 0, index u) of the model; it uses the carriers
    // of its lines.
    int32_t Units = 0;
    std::map<int, bool> OperFromStartOf;
    std::vector<TCollateRejection> Rejects;
    // Not owned: a store is often a local of the test, so the list has to be cleared or go out of
    // use before the store dies.
    std::vector<TCollateStore*> IOStores, FStores;
    std::vector<TCollateFakeDemand> Demands;
    std::vector<TCollateTransmission> Trans;
    TEconomyDataCalc* Eco = nullptr;

    // Keys in order: FuelTs (fuel index, Y, production), UnitTs (U, kind, Y), TransTs
    // (transmission, kind, Y). Flags are stored as 0 or 1.
    std::map<std::tuple<int, int, int>, std::unique_ptr<TTimeValue>> FuelTs, UnitTs, TransTs;
    // Keys in order: FlowTs (U, flow kind, fuel index, Y), ImbTs (site, MP flag, fuel uid, Y),
    // BlowTs (fuel uid, electricity uid, Y, S).
    std::map<std::tuple<int, int, int, int>, std::unique_ptr<TTimeValue>> FlowTs, ImbTs, BlowTs;
    // MFuel and MFuelPeak use (M, fuel index, production), with the month first; TransM uses
    // (transmission, kind, M), with the month last.
    std::map<std::tuple<int, int, int>, double> MFuel, MFuelPeak, TransM;
    // Key: (kind, M, U, Sub).
    std::map<std::tuple<int, int, int, int>, double> UnitM;
    // Key: (M, fuel uid, demand, priority), where the demand is its position among the demands of
    // that fuel.
    std::map<std::tuple<int, int, int, int>, double> MDemand;
    std::map<std::pair<int, int>, double> LastDeltas;
    std::map<int, double> OptiDelta;
    int ProdPlansCleared = 0;

    // Shared lookup behind the series methods: returns the series at k, making it first if Create
    // is set, otherwise null when there is none. A miss without Create still leaves a null entry.
    // Since the series sits behind a unique_ptr, later insertions into the map do not move it.
    template <class K>
    static TTimeValue* Get(std::map<K, std::unique_ptr<TTimeValue>>& m, const K& k, bool Create)
    {
        auto& p = m[k];
        if (!p && Create) p = std::make_unique<TTimeValue>();
        return p.get();
    }

    TEngCollateFlags Flags() const override { return F; }
    TEcoCollateCalendar Calendar() const override { return Cal; }
    const IMarketsCalc* Markets() const override { return nullptr; }
    TEconomyDataCalc* Economy() override { return Eco; }
    int32_t FuelCount() const override { return int32_t(Fuels.size()); }
    uint32_t FuelUid(int32_t i) const override { return Fuels[size_t(i)].Uid; }
    QString FuelName(int32_t i) const override { return Fuels[size_t(i)].Name; }
    // The first fuel of that name wins; an unknown name gives -1, which must not be passed on as
    // an index because the other fuel methods do not check it.
    int32_t FuelNdxOfName(const QString& Name) const override
    {
        for (size_t i = 0; i < Fuels.size(); ++i)
            if (Fuels[i].Name == Name) return int32_t(i);
        return -1;
    }
    double FacPowerToEnergy(int32_t i) const override { return Fuels[size_t(i)].Fac; }
    TTimeValue* FuelSeries(int32_t i, int32_t Y, bool Production, bool Create) override
    {
        return Get(FuelTs, std::tuple<int, int, int>{i, Y, Production}, Create);
    }
    double GetMFuel(int32_t M, int32_t i, bool P) const override
    {
        // Uses find because operator[] would insert and is not available on a const map; a month
        // never written reads as 0.
        auto it = MFuel.find({M, i, P});
        return it == MFuel.end() ? 0 : it->second;
    }
    void SetMFuel(int32_t M, int32_t i, bool P, double V) override { MFuel[{M, i, P}] = V; }
    void SetMFuelPeak(int32_t M, int32_t i, bool P, double V) override { MFuelPeak[{M, i, P}] = V; }
    int32_t SiteCount() const override { return int32_t(Sites.size()); }
    QString SiteName(int32_t s) const override { return Sites[size_t(s)]; }
    // Site uids count from 1: uid 1 is index 0 and uid 0 gives -1. There is no upper check, so a
    // uid beyond Sites yields an index outside it.
    int32_t UIDToSiteNdx(uint32_t SiteID) const override { return int32_t(SiteID) - 1; }
    TTimeValue* ImbalanceSeries(int32_t s, bool MP, uint32_t Fuel, int32_t Y, bool Create) override
    {
        return Get(ImbTs, std::tuple<int, int, int, int>{s, MP, int(Fuel), Y}, Create);
    }
    int32_t UnitCount() const override { return Units; }
    TeEngEnergyConversionUnit* EngineUnit(int32_t U, TeEngCalculation& Eng) override
    {
        // Takes the unit from the engine passed in, whereas CanUseCarrier goes through Model; both
        // have to be the same calculation for unit numbers to agree.
        return Eng.Nodes().Items(0)->EnergyConversionUnits().Items(U);
    }
    // Not owned, and null until the test sets it. It has to be set before CanUseCarrier runs and
    // outlive the collation.
    TeEngCalculation* Model = nullptr;
    // Tells whether the unit has a line for the fuel on the asked side. For a CHP unit with gas in
    // and power out, electricity gives true for Output and false for input.
    bool CanUseCarrier(int32_t U, int32_t FuelNdx, bool Output) const override
    {
        TeEngEnergyConversionUnit* u = Model->Nodes().Items(0)->EnergyConversionUnits().Items(U);
        for (int32_t i = 0; i < u->EnergyTypes().Count(); ++i) {
            TeEngECUEnergyTypeSpecific* p = u->EnergyTypes().Items(i);
            // Engine carriers and fuels are matched by name, so a fuel in Fuels needs exactly the
            // name given to AddEnergyType. A line of the right name but the wrong side does not
            // end the search.
            if (p->EnergyType()->Name() == Fuels[size_t(FuelNdx)].Name && (Output ? p->OutputDefined() : p->InputDefined()))
                return true;
        }
        return false;
    }
    TTimeValue* UnitSeries(int32_t U, TCollUnitSeries K, int32_t Y, bool Create) override
    {
        return Get(UnitTs, std::tuple<int, int, int>{U, int(K), Y}, Create);
    }
    TTimeValue* UnitFlowSeries(int32_t U, TCollUnitFlow K, int32_t FuelNdx, int32_t Y, bool Create) override
    {
        return Get(FlowTs, std::tuple<int, int, int, int>{U, int(K), FuelNdx, Y}, Create);
    }
    std::map<int, int> UnitMarket;  // unit -> market index
    // A unit without an entry has no market of its own and gives -1.
    int32_t UnitMarketIndex(int32_t U) const override { return UnitMarket.count(U) ? UnitMarket.at(U) : -1; }
    bool OperFromStart(int32_t U) const override
    {
        auto it = OperFromStartOf.find(U);
        return it != OperFromStartOf.end() && it->second;
    }
    // Returns false without touching the reference argument, so the caller's value stays as it
    // was.
    bool FixedOutputCapacity(int32_t, int32_t, double&) const override { return false; }
    void SetUnitOptiResultDelta(int32_t U, double V) override { OptiDelta[U] = V; }
    // The unit is ignored and the calls are just counted.
    void ClearProdPlan(int32_t) override { ++ProdPlansCleared; }
    double GetUnitMonthly(TCollUnitMonthly K, int32_t M, int32_t U, int32_t Sub) const override
    {
        auto it = UnitM.find({int(K), M, U, Sub});
        return it == UnitM.end() ? 0 : it->second;
    }
    void SetUnitMonthly(TCollUnitMonthly K, int32_t M, int32_t U, int32_t Sub, double V) override
    {
        UnitM[{int(K), M, U, Sub}] = V;
    }
    void SetLastDelta(int32_t U, int32_t M, double V) override { LastDeltas[{U, M}] = V; }
    std::map<int, std::vector<TCollateTrade>> Trades;
    std::map<int, std::unique_ptr<TTimeValue>> BidTs;
    // A unit needs an entry set to true here before it can get a bidding series.
    std::map<int, bool> HasMainMarket;
    std::vector<TCollateTrade> UnitTrades(int32_t U) const override { return Trades.count(U) ? Trades.at(U) : std::vector<TCollateTrade>{}; }
    TTimeValue* UnitSpotBiddingPriceSeries(int32_t U, bool Create) override
    {
        // Returns before Get for a unit without a main market, so even a Create call leaves no
        // entry in BidTs and a test can check count(U) == 0.
        return HasMainMarket.count(U) && HasMainMarket.at(U) ? Get(BidTs, int(U), Create) : nullptr;
    }
    std::map<int, bool> MarketExportDir;
    std::map<int, double> MarketOpti, FuelOpti;
    // A market without an entry sizes its export; store false to have it size its import.
    bool MarketOptiExport(int32_t m) const override { return !MarketExportDir.count(m) || MarketExportDir.at(m); }
    void SetMarketOptiResultDelta(int32_t m, double V) override { MarketOpti[m] = V; }
    void SetFuelOptiResultSize(int32_t i, double V) override { FuelOpti[i] = V; }
    std::map<int, int> EEGPriority;
    std::map<int, double> SpotPrice;  // per unit, constant; missing: no price series
    int32_t ElecLevyClass = 0;
    std::map<std::pair<int, int>, std::unique_ptr<TTimeValue>> StorageProdTs;
    std::map<int, double> StorageProdM;
    int32_t UnitEEGPriority(int32_t U) const override { return EEGPriority.count(U) ? EEGPriority.at(U) : 0; }
    double UnitSpotPrice(int32_t U, TDateTime, int32_t) const override
    {
        // Negative prices are cut to 0: an entry of -3 is reported as 0, which the levy test
        // counts as a non-positive price. A unit without an entry gives the large constant
        // instead, standing for no price series, so it is not mistaken for a price of 0.
        return SpotPrice.count(U) ? std::max(SpotPrice.at(U), 0.0) : 2147483647.0;
    }
    // Reads the same flag as MarketIsSpot, so a spot market here is an automatic one too. The
    // index is not checked.
    bool MarketIsSpotAuto(int32_t m) const override { return FakeMarkets[size_t(m)].Spot; }
    TTimeValue* MarketStorageProdSeries(int32_t m, int32_t Y, bool Create) override
    {
        return Get(StorageProdTs, std::pair<int, int>{m, Y}, Create);
    }
    // The market index is dropped: the map is keyed by month alone, and a second market writing
    // the same month replaces the first one's value.
    void SetMarketStorageProdMonthly(int32_t M, int32_t, double V) override { StorageProdM[M] = V; }
    // One class applies to all demands, so a test changes it between runs rather than per demand.
    int32_t DemandEEGUmlage(uint32_t, int32_t) const override { return ElecLevyClass; }
    std::map<int, bool> FixedPriority;
    std::map<int, int> FuelMarket;  // fuel index -> market index
    std::map<std::tuple<int, int, int>, std::unique_ptr<TTimeValue>> CostTs;  // (U, fuel, Y)
    bool UnitHasFixedPriority(int32_t U) const override { return FixedPriority.count(U) && FixedPriority.at(U); }
    TTimeValue* UnitCostSeries(int32_t U, int32_t F, int32_t Y, bool Create) override
    {
        return Get(CostTs, std::tuple<int, int, int>{U, F, Y}, Create);
    }
    // Keyed by fuel index, not uid; a fuel without an entry gives -1.
    int32_t FuelMarketIndex(int32_t F) const override { return FuelMarket.count(F) ? FuelMarket.at(F) : -1; }
    std::map<std::tuple<int, int, int>, std::unique_ptr<TTimeValue>> WireTs;  // (U, kind, Y)
    std::map<std::tuple<int, int, int>, double> WireM;                         // (U, kind, M)
    TTimeValue* PrivateWireSeries(int32_t U, TCollPrivateWire K, int32_t Y, bool Create) override
    {
        return Get(WireTs, std::tuple<int, int, int>{U, int(K), Y}, Create);
    }
    void SetPrivateWireMonthly(int32_t U, TCollPrivateWire K, int32_t M, double V) override { WireM[{U, int(K), M}] = V; }
    bool HasFuelMarket(int32_t) const override { return false; }
    double CO2FromFuel(double, int32_t, TDateTime) const override { return 0; }
    std::vector<TCollateRejection> Rejections() const override { return Rejects; }
    TTimeValue* BlowOffSeries(uint32_t Fuel, uint32_t Elec, int32_t Y, int32_t S, bool Create) override
    {
        return Get(BlowTs, std::tuple<int, int, int, int>{int(Fuel), int(Elec), Y, S}, Create);
    }
    std::vector<TCollateStore*> InletOutletStores() override { return IOStores; }
    std::vector<TCollateStore*> FuelStores() override { return FStores; }
    // Builds the list that gives demand numbers their meaning: j counts within one fuel, not
    // within Demands. With demands of fuels 103, 100 and 103, number 1 of fuel 103 is the third
    // entry. The pointers refer into Demands and end when that vector is changed.
    std::vector<const TCollateFakeDemand*> DemandsOf(uint32_t Fuel) const
    {
        std::vector<const TCollateFakeDemand*> v;
        for (const auto& d : Demands)
            if (d.Fuel == Fuel) v.push_back(&d);
        return v;
    }
    int32_t DemandCount(uint32_t Fuel) const override { return int32_t(DemandsOf(Fuel).size()); }
    // The number j has to be below DemandCount(Fuel); neither this method nor the ones below check
    // it.
    bool DemandSiteOK(int32_t j, int32_t s, uint32_t Fuel) const override { return DemandsOf(Fuel)[size_t(j)]->Site == s; }
    int32_t DemandMarketIndex(uint32_t, int32_t) const override { return -1; }
    // Energy of the constant demand over the interval. Times are in days, so the factor 24 turns
    // the span into hours: a power of 6 over one day gives 6 x 1 x 24 = 144. The two unnamed
    // integers have no effect, so a repeated call with other values returns the full amount again.
    double DemandPrioInBaseEU(uint32_t Fuel, int32_t j, int32_t, int32_t, TDateTime From, TDateTime To) const override
    {
        return DemandsOf(Fuel)[size_t(j)]->Power * (To - From) * 24;
    }
    double MaxDemandInBasePU(uint32_t Fuel, int32_t j, TDateTime, TDateTime) const override
    {
        // With a constant demand the maximum over an interval equals the value at any time in it.
        return DemandsOf(Fuel)[size_t(j)]->Power;
    }
    double DemandInBasePU(uint32_t Fuel, int32_t j, TDateTime) const override { return DemandsOf(Fuel)[size_t(j)]->Power; }
    // The unnamed argument is not part of the key, so calls differing just in it overwrite each
    // other.
    void SetMDemand(int32_t M, uint32_t Fuel, int32_t j, int32_t Prio, int32_t, double V) override
    {
        MDemand[{M, int(Fuel), j, Prio}] = V;
    }
    std::map<std::tuple<int, int, int>, double> MDemandPeak;  // (M, fuel, demand)
    void SetMDemandPeak(int32_t M, uint32_t Fuel, int32_t j, double V) override { MDemandPeak[{M, int(Fuel), j}] = V; }
    // Adds up what SetMDemand stored for the month and fuel over demands and priorities, so it
    // gives 0 until those writes have been made.
    double GetMDemandTotal(int32_t M, uint32_t Fuel) const override
    {
        double s = 0;
        for (const auto& [k, v] : MDemand)
            if (std::get<0>(k) == M && std::get<1>(k) == int(Fuel)) s += v;
        return s;
    }
    // The remaining monthly balance terms are fixed at 0 and do not reflect the exchange stored in
    // MarketM.
    double GetMExport(int32_t, uint32_t) const override { return 0; }
    double GetMImport(int32_t, uint32_t) const override { return 0; }
    double GetMStorageLoss(int32_t, uint32_t) const override { return 0; }
    double GetMConversionLoss(int32_t, uint32_t) const override { return 0; }
    double GetMTransmissionLoss(int32_t, uint32_t) const override { return 0; }
    // One market per entry: its group count (groups alternate by hour), spot flag, fuel.
    struct TFakeMarket {
        int32_t Groups = 1;
        bool Spot = false;
        uint32_t Fuel = 103;
        // Per unit of energy exchanged: with CO2Import = 2, a purchase of 5 books 10.
        double CO2Import = 0, CO2Export = 0;
        int32_t Site = -1;  // -1: no site
    };
    std::vector<TFakeMarket> FakeMarkets;
    // Separate from Demands: the market balance reads this value, the levy allocation reads the
    // demand list. Setting one does not change the other.
    double ElecDemand = 0;
    std::map<std::tuple<int, int, int, int>, double> MarketPeakM, MarketM;  // (M, g, m, export)
    std::map<std::tuple<int, int, int>, double> MarketCO2M;                 // (M, m, import)
    std::map<std::tuple<int, int, int, int>, std::unique_ptr<TTimeValue>> MarketTs;
    std::map<std::pair<int, int>, std::unique_ptr<TTimeValue>> MarketCO2Ts;
    std::map<std::tuple<int, int, int, int>, TTimeValueRec> MonthPeaks;  // (m, g, M, export)
    int32_t MarketCount() const override { return int32_t(FakeMarkets.size()); }
    // Market uids count from 1, so uid 1 is index 0; uid 0 and uids beyond the list give -1.
    int32_t MarketIndexOfUid(uint32_t Id) const override { return Id >= 1 && Id <= FakeMarkets.size() ? int32_t(Id) - 1 : -1; }
    int32_t MarketGroupCount(int32_t m) const override { return FakeMarkets[size_t(m)].Groups; }
    int32_t MarketGroupAt(int32_t m, TDateTime T) const override
    {
        // With 2 groups, hour 4 lies in group 0 and hour 5 in group 1. A single-group market skips
        // the modulo and stays in group 0.
        return FakeMarkets[size_t(m)].Groups > 1 ? HourOf(T) % FakeMarkets[size_t(m)].Groups : 0;
    }
    bool MarketIsSpot(int32_t m) const override { return FakeMarkets[size_t(m)].Spot; }
    uint32_t MarketFuel(int32_t m) const override { return FakeMarkets[size_t(m)].Fuel; }
    int32_t MarketSiteNdx(int32_t m) const override { return FakeMarkets[size_t(m)].Site; }
    // Fixed uid, equal to the default Fuel of a market entry; a test has to give its electricity
    // fuel this uid for the two to match.
    uint32_t ElectricityFuel() const override { return 103; }
    double MarketCO2(int32_t m, TDateTime, bool Import) const override
    {
        return Import ? FakeMarkets[size_t(m)].CO2Import : FakeMarkets[size_t(m)].CO2Export;
    }
    double ElectricityDemandAt(TDateTime) const override { return ElecDemand; }
    double BlowOffElec = 0;  // the blow-off units' electricity at every step
    double BlowOffElecCons(uint32_t, TDateTime) const override { return BlowOffElec; }
    // Derived from the same value as BlowOffElecCons, so setting BlowOffElec is enough to switch
    // both.
    bool NoBlowOffElecCons() const override { return BlowOffElec == 0; }
    void SetMarketPeak(int32_t M, int32_t g, int32_t m, bool E, double V) override { MarketPeakM[{M, g, m, E}] = V; }
    void SetMarketMonthly(int32_t M, int32_t g, int32_t m, bool E, double V) override { MarketM[{M, g, m, E}] = V; }
    double GetMarketCO2Monthly(int32_t M, int32_t m, bool I) const override
    {
        auto it = MarketCO2M.find({M, m, I});
        return it == MarketCO2M.end() ? 0 : it->second;
    }
    void SetMarketCO2Monthly(int32_t M, int32_t m, bool I, double V) override { MarketCO2M[{M, m, I}] = V; }
    // The key puts the market first and the year third, unlike MarketM and MarketPeakM, which
    // start with the month and have the market third. All parts are integers, so a swapped order
    // still compiles.
    TTimeValue* MarketSeries(int32_t m, int32_t g, int32_t Y, bool E, bool Create) override
    {
        return Get(MarketTs, std::tuple<int, int, int, int>{m, g, Y, E}, Create);
    }
    TTimeValue* MarketCO2ImportSeries(int32_t m, int32_t Y, bool Create) override
    {
        return Get(MarketCO2Ts, std::pair<int, int>{m, Y}, Create);
    }
    // Keeps time and value of the peak, whereas SetMarketPeak stores a bare value; the key order
    // also differs, here (market, group, month, export).
    void SetMarketMonthPeak(int32_t m, int32_t g, int32_t M, bool E, const TTimeValueRec& V) override
    {
        MonthPeaks[{m, g, M, E}] = V;
    }
    int32_t TransmissionCount() const override { return int32_t(Trans.size()); }
    // Hands out a copy, so a change the driver makes to it does not reach Trans.
    TCollateTransmission Transmission(int32_t i) const override { return Trans[size_t(i)]; }
    TTimeValue* TransmissionSeries(int32_t i, TCollTransSeries K, int32_t Y, bool Create) override
    {
        return Get(TransTs, std::tuple<int, int, int>{i, int(K), Y}, Create);
    }
    void SetTransmissionMonthly(int32_t i, TCollTransSeries K, int32_t M, double V) override { TransM[{i, int(K), M}] = V; }
    // This and the next two calls are accepted and dropped, so a test cannot observe transmission
    // maxima, optimised sizes or hydraulics through this class.
    void SetTransmissionMaxima(int32_t, int32_t, TDateTime, TDateTime) override {}
    void SetTransmissionOptiResultSize(int32_t, double) override {}
    void GenerateHydraulics(int32_t, TDateTime, TDateTime, int32_t, bool) override {}
};

}  // namespace kx::test
