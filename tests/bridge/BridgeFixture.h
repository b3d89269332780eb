// A small project as the bridge's model set-up sees it: carriers, sites, storages and
// production units held in plain fields, and an economy whose costs are fixed numbers
// per calculation type, so each test builds exactly the model it looks at.
#pragma once

#include "bridge/EngDataCalc.h"
#include "bridge/EngDataCalcSources.h"
#include "formula/KXArtExpression.h"

#include <QtCore/QMap>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace kx::test {

// Answers straight from its fields. Operation and capacity are functions of time, so a test can
// close or resize the storage within a period; by default it runs throughout with capacity 100.
class TFixtureStorage : public TBridgeStorage {
public:
    std::function<bool(TDateTime)> InOp = [](TDateTime) { return true; };
    std::function<double(TDateTime)> Capacity = [](TDateTime) { return 100.0; };
    double Unused = 0;
    double Primo = 10;
    double Ultimo = 20;
    // Keyed by month; a month that was not set reads as 0.
    std::map<int32_t, double> Last;
    double LossFullValue = 0;
    double LossEmptyValue = 0;
    bool InOperation(TDateTime T) const override { return InOp(T); }
    double StorageCapacity(TDateTime T) const override { return Capacity(T); }
    double UnusedCapacity(TDateTime) const override { return Unused; }
    double PrimoContent(TDateTime) const override { return Primo; }
    double UltimoContent(TDateTime) const override { return Ultimo; }
    double LastContent(int32_t Month) const override
    {
        auto It = Last.find(Month);
        return It == Last.end() ? 0.0 : It->second;
    }
    // Ignores both time and formula, so losses stay constant and a test needs no expression.
    double LossFull(TDateTime, TKXArtExpression*) const override { return LossFullValue; }
    double LossEmpty(TDateTime, TKXArtExpression*) const override { return LossEmptyValue; }
};

class TFixtureUnit : public TBridgeProductionUnit {
public:
    // Positions, not UIDs: in the default fuel list Electricity is 3, not 103.
    std::vector<int32_t> Produces;  // fuel indexes
    std::vector<int32_t> Consumes;
    std::map<int32_t, double> LastDeltas;
    // -1 means not yet placed in a model; SetCalcConnect fills these.
    int32_t ConnectNode = -1, ConnectPu = -1;
    double ConnectId = 0;
    // Not owned. It points into the engine model last built and must not be read once that model
    // is disposed of.
    void* Engine = nullptr;
    bool ProducesFuel(int32_t j) const override { return std::find(Produces.begin(), Produces.end(), j) != Produces.end(); }
    bool ConsumesFuel(int32_t j) const override { return std::find(Consumes.begin(), Consumes.end(), j) != Consumes.end(); }
    double LastDelta(int32_t Month) const override
    {
        auto It = LastDeltas.find(Month);
        return It == LastDeltas.end() ? 0.0 : It->second;
    }
    bool CanUseInput(const QString&) const override { return true; }
    bool CanUseOutput(const QString&) const override { return true; }
    // The fields have no lock: skipping equal writes means that callers who bring the values
    // already stored only read.
    void SetCalcConnect(int32_t NodeNdx, int32_t PuNdx, double PuID, void* EngineUnit) override
    {
        // As the plant's units: written only where it changes (the months of a window
        // build side by side and put the unit at the same place).
        if (ConnectNode != NodeNdx) ConnectNode = NodeNdx;
        if (ConnectPu != PuNdx) ConnectPu = PuNdx;
        if (ConnectId != PuID) ConnectId = PuID;
        if (Engine != EngineUnit) Engine = EngineUnit;
    }
};

// Tests change the public fields before a bridge call and the overrides answer from them.
class TFixtureSources : public TEngBridgeSources {
public:
    TBridgeProjectFlags F;
    std::vector<TBridgeFuel> FuelList{{100, "Heat", "Heat"},
                                      {101, "ProcessHeat", "ProcessHeat"},
                                      {102, "Cooling", "Cooling"},
                                      {103, "Electricity", "Electricity"}};
    std::vector<TBridgeSite> SiteList{{1, "Site A", nullptr}};
    std::vector<TBridgeMarket> Markets;
    // Held by pointer so that references returned by AddStorage and AddUnit survive later
    // additions.
    std::vector<std::unique_ptr<TFixtureStorage>> StorageList;
    std::vector<std::unique_ptr<TFixtureUnit>> UnitList;
    // Maps a fuel UID to the UID of its first market; a fuel without an entry gives 0.
    std::map<uint32_t, uint32_t> FuelMarkets;
    // Weather series by unique id: value by time.
    std::map<uint32_t, std::function<double(TDateTime)>> Weather;
    std::map<QString, int32_t> Beta;
    // Cost per calculation type; a type absent here has no payments.
    std::map<int32_t, double> Costs;
    // The calculation types the payment functions were set up for, in order (builds side
    // by side record under the lock; each thread's costs follow its own last set-up).
    std::vector<int32_t> SetUpTypes;
    std::mutex SetUpMutex;
    // One value per thread, shared by all fixtures used on that thread. Periods that build in
    // parallel therefore don't see each other's type. It is -1 until the first set-up, and it also
    // lasts from one test to the next on the same thread.
    static int32_t& LastSetUpType()
    {
        thread_local int32_t Type = -1;
        return Type;
    }

    // UIDs are not checked for duplicates. The returned unit is still unplaced and can be
    // completed by the test before the model is built.
    TFixtureUnit& AddUnit(uint32_t UID, const QString& Name, uint32_t Site)
    {
        UnitList.push_back(std::make_unique<TFixtureUnit>());
        TFixtureUnit& U = *UnitList.back();
        U.UID = UID;
        U.DataName = Name;
        U.SiteUID = Site;
        return U;
    }
    // Marks the storage as a fuel storage; capacity and contents keep their defaults until the
    // test sets them.
    TFixtureStorage& AddStorage(uint32_t UID, uint32_t Site, const QString& Type)
    {
        StorageList.push_back(std::make_unique<TFixtureStorage>());
        TFixtureStorage& S = *StorageList.back();
        S.UID = UID;
        S.SiteUID = Site;
        S.IsFuelStorage = true;
        S.EnergyTypeStr = Type;
        return S;
    }

    // Returned by value, so a bridge that alters its own flags leaves F as it was.
    TBridgeProjectFlags Flags() const override { return F; }
    std::vector<TBridgeFuel> Fuels() const override { return FuelList; }
    QString BuiltInFuelName(TBridgeDemandType Dt) const override
    {
        // Indexed by the demand type, so Dt must be 0 to 3. The order differs from FuelList, where
        // Electricity comes last.
        static const char* Names[4] = {"Heat", "Electricity", "Cooling", "ProcessHeat"};
        return QString::fromLatin1(Names[Dt]);
    }
    QString ElectricityDemandText() const override { return QStringLiteral("Electricity demand"); }
    std::vector<TBridgeSite> Sites() const override { return SiteList; }
    std::vector<TBridgeMarket> WholesaleMarkets() const override { return Markets; }
    uint32_t FirstMarketOfFuel(uint32_t FuelUID) const override
    {
        auto It = FuelMarkets.find(FuelUID);
        return It == FuelMarkets.end() ? 0 : It->second;
    }
    // The pointers are lent: the fixture keeps ownership and must outlive their use.
    std::vector<TBridgeStorage*> Storages() const override
    {
        std::vector<TBridgeStorage*> R;
        for (const auto& S : StorageList) R.push_back(S.get());
        return R;
    }
    std::vector<TBridgeProductionUnit*> ProductionUnits() const override
    {
        std::vector<TBridgeProductionUnit*> R;
        for (const auto& U : UnitList) R.push_back(U.get());
        return R;
    }
    // The UID doubles as the index, which lets WeatherValue look it up again; -1 stands for no
    // such series.
    int32_t WeatherIndex(uint32_t UID) const override { return Weather.count(UID) ? int32_t(UID) : -1; }
    // The map's at throws std::out_of_range for an index WeatherIndex did not hand out, -1
    // included.
    double WeatherValue(int32_t W, int32_t, TDateTime T) const override { return Weather.at(uint32_t(W))(T); }
    int32_t ReadBetaInt(const QString& Name, int32_t Default) const override
    {
        auto It = Beta.find(Name);
        return It == Beta.end() ? Default : It->second;
    }
    void WriteBetaInt(const QString& Name, int32_t Value) override { Beta[Name] = Value; }
    void AddExternCondSymbols(TKXArtExpression&) const override {}
    void AddPaymentSymbols(TKXArtExpression&) const override {}
    void AddPowerCurveSymbols(TKXArtExpression&) const override {}
    void AddLossFormulaSymbols(int32_t, TKXArtExpression&) const override {}
    void RefreshPaymentNumbering() override {}
    std::vector<TBridgePayment> Payments(bool Economy) const override { return Economy ? Pays : Envs; }
    void UpdatePowerUnitsInAllPowercurves() override {}
    std::vector<TBridgePayment> Pays;
    std::vector<TBridgePayment> Envs;

    // Notes the type for this thread and reports whether it has a cost. With Costs holding only
    // type 7 at 12.5, setting up 7 gives true and later costs of 12.5; setting up 8 gives false
    // and costs of 0.
    bool SetCalcTypePaymentFunctions(int32_t Type, const TExprArray&, const TExprArray&, int32_t) override
    {
        {
            // Guards the shared list alone; the per-thread type below needs no lock.
            std::lock_guard Lock(SetUpMutex);
            SetUpTypes.push_back(Type);
        }
        LastSetUpType() = Type;
        return Costs.count(Type) > 0;
    }
    // Uses its own fixed type, so the start cost does not depend on the set-up that came last.
    double CalcStartCosts(int32_t, uint32_t, const TExprArray&, const TExprArray&) override { return Cost(ectStartCost); }
    // Depends on a set-up made earlier on the same thread. Time and unit are ignored, so every
    // unit costs the same.
    double CalcSolverCostonEUnit(TDateTime, uint32_t, const TExprArray&, const TExprArray&) override
    {
        return Cost(LastSetUpType());
    }
    double CalcSolverCostonEUnitPWFuel(TDateTime, uint32_t, uint32_t, const TExprArray&, const TExprArray&) override
    {
        return Cost(LastSetUpType());
    }
    double CalcSolverCostonEUnitPWMarket(TDateTime, uint32_t, uint32_t, const TExprArray&, const TExprArray&) override
    {
        return Cost(LastSetUpType());
    }
    double Cost(int32_t Type) const
    {
        auto It = Costs.find(Type);
        return It == Costs.end() ? 0.0 : It->second;
    }
};

}  // namespace kx::test
