// Sources of small projects for the storage, transmission, callback and priority steps
// of the bridge: a hand-built model, one site per node, stores, transmissions and
// markets whose answers the tests set.
#pragma once

#include "bridge/EngDataCalc.h"
#include "bridge/EngDataLinkSources.h"
#include "tests/bridge/BridgeFixture.h"
#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kx::test {

// Hands out the addresses of its own series, so the market must outlive those who read them. The
// same spot series answers for any argument.
class TLinkFakeMarket : public TBridgeElecMarket {
public:
    TTimeValue Periods, Spot;
    const TTimeValue* PeriodSeries() const override { return &Periods; }
    const TTimeValue* SpotSeries(int32_t) const override { return &Spot; }
};

class TLinkFakeStore : public TBridgeInletOutletStore {
public:
    double InletCap = 10, OutletCap = 8, MaxInlet = 10;
    double Capacity = 100, Primo = 50, Ultimo = 40;
    // 24 entries, all 0. LastContent reads with at, so an index outside 0 to 23 throws unless a
    // test enlarges the vector.
    std::vector<double> LastContents = std::vector<double>(24, 0.0);
    std::function<bool(TDateTime)> Operating = [](TDateTime) { return true; };
    // Mean flow between two times; a test can make it depend on the interval. The third argument
    // of the calls is dropped.
    std::function<double(TDateTime, TDateTime)> OutMean = [](TDateTime, TDateTime) { return 0.0; };
    std::function<double(TDateTime, TDateTime)> InMean = [](TDateTime, TDateTime) { return 0.0; };
    // Empty until SetTariffPriorities is called, then a copy of its last arguments for the test to
    // inspect.
    std::vector<double> TariffInlet, TariffOutlet, TariffMax;
    int32_t MaxCalcs = 0;

    // Only counts the call. MaxInletCalculated keeps answering with the value the test set,
    // whether or not this ran.
    void CalcMaxInletAndOutLet() override { ++MaxCalcs; }
    double MaxInletCalculated() const override { return MaxInlet; }
    double InletCapacity() const override { return InletCap; }
    double OutletCapacity() const override { return OutletCap; }
    double StorageCapacity(TDateTime) const override { return Capacity; }
    double PrimoContent(TDateTime) const override { return Primo; }
    double UltimoContent(TDateTime) const override { return Ultimo; }
    double LastContent(int32_t M) const override { return LastContents.at(size_t(M)); }
    bool InOperation(TDateTime T) const override { return Operating(T); }
    // Full and empty losses differ, so a mix-up of the two shows in the result.
    double LossFull(TDateTime, TKXArtExpression*) const override { return 2; }
    double LossEmpty(TDateTime, TKXArtExpression*) const override { return 1; }
    double OutFlowMean(TDateTime F, TDateTime T, int32_t) const override { return OutMean(F, T); }
    double InFlowMean(TDateTime F, TDateTime T, int32_t) const override { return InMean(F, T); }
    void SetTariffPriorities(const std::vector<double>& I, const std::vector<double>& O,
                             const std::vector<double>& M) override
    {
        TariffInlet = I;
        TariffOutlet = O;
        TariffMax = M;
    }
};

class TLinkFakeTransmission : public TBridgeTransmission {
public:
    double Cap = 10, LossValue = 2, HydraulicCap = 30;
    std::function<void()> OnCapacity;
    double Capacity(TDateTime) override
    {
        // Runs before Cap is read, so a hook that sets Cap to 5 already affects the value this
        // call returns.
        if (OnCapacity) OnCapacity();
        return Cap;
    }
    double Loss(TDateTime) override { return LossValue; }
    double OptimisedHydraulicCapacity() override { return HydraulicCap; }
};

// Markets, stores, transmissions and series are raw pointers that this class never deletes: the
// test owns them and must keep them alive. Answers a test may want to vary are functions that
// return 0 by default.
class TLinkFakeSources : public TFixtureSources {
public:
    std::map<uint32_t, TLinkFakeMarket*> MarketById;
    TLinkFakeMarket* Dummy = nullptr;
    std::vector<TLinkFakeStore*> Stores;
    std::vector<TLinkFakeTransmission*> TransmissionList;
    // Replaces the base class's Weather map: both lookups below are overridden and no longer
    // consult it.
    std::map<uint32_t, TTimeValue*> Series;  // weather series by id (index: the id)
    std::function<void()> OnPrepareTransmissions;
    std::function<double(TDateTime)> GPEPCU = [](TDateTime) { return 0.0; };
    std::function<double(int32_t, int32_t, bool)> FixedTariff = [](int32_t, int32_t, bool) { return 0.0; };
    std::function<double(int32_t, uint32_t, int32_t, bool)> StoreCosts = [](int32_t, uint32_t, int32_t, bool) {
        return 0.0;
    };

    int32_t WeatherIndex(uint32_t UID) const override { return Series.count(UID) ? int32_t(UID) : -1; }
    double WeatherValue(int32_t W, int32_t, TDateTime T) const override { return Series.at(uint32_t(W))->Value(T); }
    double WeatherMax(int32_t W, int32_t, TDateTime, TDateTime) const override
    {
        // Starts at 0 and covers the whole series, whatever interval is asked for: 2, 7, 4 gives
        // 7, while a series of negative values or an empty one gives 0.
        double m = 0;
        for (double v : Series.at(uint32_t(W))->ValuesArray()) m = std::max(m, v);
        return m;
    }
    std::vector<TBridgeInletOutletStore*> InletOutletStores(int32_t) const override
    {
        // Builds a vector of base pointers from the derived ones; the argument is ignored, so each
        // caller gets the full list.
        return std::vector<TBridgeInletOutletStore*>(Stores.begin(), Stores.end());
    }
    TBridgeElecMarket* ElecMarket(uint32_t UID) const override
    {
        auto it = MarketById.find(UID);
        // An unknown UID gives nullptr; the dummy market is reached only through DummyMarket.
        return it == MarketById.end() ? nullptr : it->second;
    }
    TBridgeElecMarket* DummyMarket() const override { return Dummy; }
    // Counts the registered markets only, so setting Dummy leaves it unchanged.
    int32_t MarketCount() const override { return int32_t(MarketById.size()); }
    std::vector<TBridgeTransmission*> Transmissions() const override
    {
        return std::vector<TBridgeTransmission*>(TransmissionList.begin(), TransmissionList.end());
    }
    void PrepareTransmissionConstraints() override
    {
        // Lets a test observe the call or change the transmissions at this moment; without a hook
        // nothing happens.
        if (OnPrepareTransmissions) OnPrepareTransmissions();
    }
    double CalcGPEPCUCosts(TDateTime T, const TExprArray&, const TExprArray&) override { return GPEPCU(T); }
    double CalcGetFixedTariffValue(const TExprArray&, const TExprArray&, int32_t M, int32_t P, bool Profit) override
    {
        return FixedTariff(M, P, Profit);
    }
    double CalcInletOutletCosts(const TExprArray&, const TExprArray&, int32_t M, uint32_t S, int32_t P,
                                bool Profit) override
    {
        return StoreCosts(M, S, P, Profit);
    }
};

// The bridge with the switches of a call set from the sources (DataToEngine reads them
// at its start; the tests call single steps).
class TLinkBridge : public TeEngDataCalc {
public:
    using TeEngDataCalc::TeEngDataCalc;
    void SetFlags(const TBridgeProjectFlags& F) { FFlags = F; }
};

// A model of N hourly steps (or StepMinutes) from 2026-01-01 with the built-in types,
// "Battery" and "Gas", one node per site, on a context whose sources are the fake.
struct TLinkFixture {
    // The order matters on destruction: the bridge goes first, then the context it was built on,
    // then the sources.
    TLinkFakeSources Src;
    TeEngDataCalcContext Ctx;
    std::unique_ptr<TLinkBridge> Bridge;
    int32_t N;

    explicit TLinkFixture(int32_t Steps = 24, int32_t Sites = 1, int32_t StepMinutes = 60) : N(Steps)
    {
        // Drops the base class's default site, so that the sites match the nodes added below one
        // to one. Two sites get UIDs 500 and 501 and the names "Site 0" and "Site 1".
        Src.SiteList.clear();
        for (int32_t i = 0; i < Sites; ++i)
            Src.SiteList.push_back({uint32_t(500 + i), QStringLiteral("Site %1").arg(i), nullptr});
        Ctx.FSources = &Src;
        Ctx.FCalc = std::make_unique<TeEngCalculation>();
        TeEngCalculation& E = *Ctx.FCalc;
        E.SetNumberOfPeriods(Steps);
        // In hours: 15 minutes give 0.25. The divisor is a double because an integer division
        // would turn steps below an hour into 0.
        E.SetPeriodLength(StepMinutes / 60.0);
        E.SetCalcStartTime(EncodeDate(2026, 1, 1));
        // The first four follow the order of BuiltInFuelName, so Heat is type 0 and Electricity
        // type 1.
        for (const char* n : {"Heat", "Electricity", "Cooling", "ProcessHeat", "Battery", "Gas"})
            E.AddEnergyType(QString::fromLatin1(n));
        for (int32_t s = 0; s < Sites; ++s) E.AddNode(QStringLiteral("Site %1").arg(s));
        Ctx.fInletOutLetMapping = std::make_unique<TInletOutletMapping>();
        Bridge = std::make_unique<TLinkBridge>(&Ctx);
        Bridge->CalcIncMinutes = StepMinutes;
        Bridge->cStartDT = E.CalcStartTime();
        // 1440 minutes make a day: 24 steps of 60 minutes end one day after the start, 6 steps of
        // 30 minutes 0.125 days after it.
        Bridge->cEndDT = E.CalcStartTime() + Steps * StepMinutes / 1440.0;
    }
    TeEngCalculation& Eng() { return *Ctx.FCalc; }
    // The bridge with the sources' switches as the call's.
    TLinkBridge& B()
    {
        // Copied again on each call, so a change to Src.F reaches the bridge the next time a test
        // goes through B(), not before.
        Bridge->SetFlags(Src.F);
        return *Bridge;
    }
    TDateTime Start() { return Eng().CalcStartTime(); }
    TeEngEnergyType* Type(const char* n)
    {
        // Compares names exactly, case included, and gives nullptr for an unknown one, so a
        // misspelt name shows up when the test uses the result.
        for (int32_t i = 0; i < Eng().EnergyTypes().Count(); ++i)
            if (Eng().EnergyTypes().Items(i)->Name() == QString::fromLatin1(n)) return Eng().EnergyTypes().Items(i);
        return nullptr;
    }
};

}  // namespace kx::test
