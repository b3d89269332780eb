// Sources of small projects for the storage, transmission, callback and priority steps
// of the bridge: a hand-built model, one site per node, stores, transmissions and
// markets whose answers the tests set.
#pragma once

#include "bridge/EngDataCalc.h"
#include "bridge/EngDataLinkSources.h"
#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kx::test {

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
    std::vector<double> LastContents = std::vector<double>(24, 0.0);
    std::function<bool(TDateTime)> Operating = [](TDateTime) { return true; };
    std::function<double(TDateTime, TDateTime)> OutMean = [](TDateTime, TDateTime) { return 0.0; };
    std::function<double(TDateTime, TDateTime)> InMean = [](TDateTime, TDateTime) { return 0.0; };
    std::vector<double> TariffInlet, TariffOutlet, TariffMax;
    int32_t MaxCalcs = 0;

    void CalcMaxInletAndOutLet() override { ++MaxCalcs; }
    double MaxInletCalculated() const override { return MaxInlet; }
    double InletCapacity() const override { return InletCap; }
    double OutletCapacity() const override { return OutletCap; }
    double StorageCapacity(TDateTime) const override { return Capacity; }
    double PrimoContent(TDateTime) const override { return Primo; }
    double UltimoContent(TDateTime) const override { return Ultimo; }
    double LastContent(int32_t M) const override { return LastContents.at(size_t(M)); }
    bool InOperation(TDateTime T) const override { return Operating(T); }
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
        if (OnCapacity) OnCapacity();
        return Cap;
    }
    double Loss(TDateTime) override { return LossValue; }
    double OptimisedHydraulicCapacity() override { return HydraulicCap; }
};

class TLinkFakeSources : public TEngBridgeSources {
public:
    TBridgeProjectFlags FlagsValue;
    std::vector<TBridgeFuel> FuelList;
    int32_t SiteCount = 1;
    std::vector<TBridgeMarket> Markets;
    std::map<uint32_t, TLinkFakeMarket*> MarketById;
    TLinkFakeMarket* Dummy = nullptr;
    std::vector<TLinkFakeStore*> Stores;  // all at site 0 unless SiteOfStore says otherwise
    std::vector<TLinkFakeTransmission*> TransmissionList;
    std::vector<TBridgeProductionUnit*> Units;
    std::map<uint32_t, TTimeValue*> Weather;  // by id; index = position in this map
    std::function<void()> OnPrepareTransmissions;
    // The economy: a cost per call, recorded.
    std::function<double(TDateTime)> GPEPCU = [](TDateTime) { return 0.0; };
    std::function<double(int32_t, int32_t, bool)> FixedTariff = [](int32_t, int32_t, bool) { return 0.0; };
    std::function<double(int32_t, uint32_t, int32_t, bool)> StoreCosts = [](int32_t, uint32_t, int32_t, bool) {
        return 0.0;
    };
    int32_t Resets = 0, Selects = 0;

    TBridgeProjectFlags Flags() const override { return FlagsValue; }
    std::vector<TBridgeFuel> Fuels() const override { return FuelList; }
    QString BuiltInFuelName(TBridgeDemandType Dt) const override
    {
        switch (Dt) {
            case bdtHeat: return QStringLiteral("Heat");
            case bdtElectricity: return QStringLiteral("Electricity");
            case bdtCooling: return QStringLiteral("Cooling");
            case bdtProcHeat: return QStringLiteral("Process heat");
        }
        return {};
    }
    QString ElectricityDemandText() const override { return QStringLiteral("Electricity"); }
    std::vector<TBridgeSite> Sites() const override
    {
        std::vector<TBridgeSite> r;
        for (int32_t i = 0; i < SiteCount; ++i) r.push_back({uint32_t(500 + i), QStringLiteral("Site %1").arg(i), nullptr});
        return r;
    }
    std::vector<TBridgeMarket> WholesaleMarkets() const override { return Markets; }
    std::vector<TBridgeStorage*> Storages() const override { return {}; }
    std::vector<TBridgeProductionUnit*> ProductionUnits() const override { return Units; }
    int32_t WeatherIndex(uint32_t UID) const override
    {
        int32_t i = 0;
        for (const auto& [id, tv] : Weather) {
            if (id == UID) return i;
            ++i;
        }
        return -1;
    }
    const TTimeValue* WeatherAt(int32_t Ndx) const
    {
        auto it = Weather.begin();
        std::advance(it, Ndx);
        return it->second;
    }
    double WeatherValue(int32_t Ndx, int32_t, TDateTime T) const override { return WeatherAt(Ndx)->Value(T); }
    double WeatherMax(int32_t Ndx, int32_t, TDateTime, TDateTime) const override
    {
        double m = 0;
        for (double v : WeatherAt(Ndx)->ValuesArray()) m = std::max(m, v);
        return m;
    }
    int32_t ReadBetaInt(const QString&, int32_t Default) const override { return Default; }
    void WriteBetaInt(const QString&, int32_t) override {}
    bool SetCalcTypePaymentFunctions(TeEngDataCalcContext&, int32_t, int32_t) override
    {
        ++Selects;
        return true;
    }
    void ResetPaymentFunctions(TeEngDataCalcContext&) override { ++Resets; }
    double CalcStartCosts(TeEngDataCalcContext&, int32_t, uint32_t) override { return 0; }
    double CalcSolverCostonEUnit(TeEngDataCalcContext&, int32_t, TDateTime, uint32_t) override { return 0; }
    double CalcSolverCostonEUnitPWFuel(TeEngDataCalcContext&, int32_t, TDateTime, uint32_t, uint32_t) override
    {
        return 0;
    }
    double CalcSolverCostonEUnitPWMarket(TeEngDataCalcContext&, int32_t, TDateTime, uint32_t, uint32_t) override
    {
        return 0;
    }

    std::vector<TBridgeInletOutletStore*> InletOutletStores(int32_t) const override
    {
        return std::vector<TBridgeInletOutletStore*>(Stores.begin(), Stores.end());
    }
    TBridgeElecMarket* ElecMarket(uint32_t UID) const override
    {
        auto it = MarketById.find(UID);
        return it == MarketById.end() ? nullptr : it->second;
    }
    TBridgeElecMarket* DummyMarket() const override { return Dummy; }
    int32_t MarketCount() const override { return int32_t(MarketById.size()); }
    std::vector<TBridgeTransmission*> Transmissions() const override
    {
        return std::vector<TBridgeTransmission*>(TransmissionList.begin(), TransmissionList.end());
    }
    void PrepareTransmissionConstraints() override
    {
        if (OnPrepareTransmissions) OnPrepareTransmissions();
    }
    double CalcGPEPCUCosts(TeEngDataCalcContext&, TDateTime T) override { return GPEPCU(T); }
    double CalcGetFixedTariffValue(TeEngDataCalcContext&, int32_t M, int32_t P, bool Profit) override
    {
        return FixedTariff(M, P, Profit);
    }
    double CalcInletOutletCosts(TeEngDataCalcContext&, int32_t M, uint32_t S, int32_t P, bool Profit) override
    {
        return StoreCosts(M, S, P, Profit);
    }
};

// A model of N hourly steps (or StepMinutes) from 2026-01-01 with the built-in types,
// "Battery" and "Gas", one node per site, on a context whose sources are the fake.
struct TLinkFixture {
    TLinkFakeSources Src;
    TeEngDataCalcContext Ctx;
    std::unique_ptr<TeEngDataCalc> Bridge;
    int32_t N;

    explicit TLinkFixture(int32_t Steps = 24, int32_t Sites = 1, int32_t StepMinutes = 60) : N(Steps)
    {
        Src.SiteCount = Sites;
        Ctx.FSources = &Src;
        Ctx.FCalc = std::make_unique<TeEngCalculation>();
        TeEngCalculation& E = *Ctx.FCalc;
        E.SetNumberOfPeriods(Steps);
        E.SetPeriodLength(StepMinutes / 60.0);
        E.SetCalcStartTime(EncodeDate(2026, 1, 1));
        for (const char* n : {"Heat", "Electricity", "Cooling", "Process heat", "Battery", "Gas"})
            E.AddEnergyType(QString::fromLatin1(n));
        for (int32_t s = 0; s < Sites; ++s) E.AddNode(QStringLiteral("Site %1").arg(s));
        Ctx.fInletOutLetMapping = std::make_unique<TInletOutletMapping>();
        Bridge = std::make_unique<TeEngDataCalc>(&Ctx);
        Bridge->CalcIncMinutes = StepMinutes;
        Bridge->cStartDT = E.CalcStartTime();
        Bridge->cEndDT = E.CalcStartTime() + Steps * StepMinutes / 1440.0;
    }
    TeEngCalculation& Eng() { return *Ctx.FCalc; }
    TDateTime Start() { return Eng().CalcStartTime(); }
    TeEngEnergyType* Type(const char* n)
    {
        for (int32_t i = 0; i < Eng().EnergyTypes().Count(); ++i)
            if (Eng().EnergyTypes().Items(i)->Name() == QString::fromLatin1(n)) return Eng().EnergyTypes().Items(i);
        return nullptr;
    }
};

}  // namespace kx::test
