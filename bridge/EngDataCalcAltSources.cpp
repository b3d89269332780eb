/*
 * Answers the engine bridge's questions about one alternative by finding that alternative's
 * calculation objects in its root data register and forwarding to them. The constructor resolves
 * the register entries, wraps storages, inlet/outlet stores and markets in items it owns, and
 * takes the production units from a process-wide provider or, with none set, from
 * PlantProductionUnits. Later queries read those pointers and lists, and an absent calculation
 * object gives an empty list, a zero or another neutral answer. Transmissions are built later, by
 * PrepareTransmissionConstraints, so their list is empty until that has run. The raw item pointers
 * handed out stay owned here and end with the sources object.
 */
#include "bridge/EngDataCalcAltSources.h"
#include "bridge/EngDataLinkSources.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyData.h"
#include "foundation/DynamicArrays.h"
#include "foundation/KXVerRegDM.h"
#include "formula/KVCTimeValue.h"
#include "formula/KXArtExpression.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "sites/SitesServices.h"
#include "sites/StStorageInletOutletInterface.h"
#include "sites/StrategyData.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"
#include "units/UnitsServices.h"

#include <mutex>

namespace kx {

namespace {

// A function-local static is built at its first use, so the mutex is ready whatever order the
// program's globals start in. It guards the provider slot below.
std::mutex& AltUnitsProviderMutex()
{
    static std::mutex M;
    return M;
}

// The one provider slot of the process, empty until SetBridgeUnitsProvider fills it. It is
// returned by reference so that it can be read and replaced; hold AltUnitsProviderMutex for as
// long as the reference is used.
TBridgeUnitsProvider& AltUnitsProvider()
{
    static TBridgeUnitsProvider P;
    return P;
}

// The type is checked at run time, so the result is null both when the register has nothing for
// the id and when the object there is of another class. Callers must test it.
template <class T>
T* AltRootData(TKVMain& Alt, int32_t Id)
{
    return dynamic_cast<T*>(Alt.RootDataRegister().GetFromId(Id));
}

// A storage of the alternative as the model set-up reads it.
class TAltStorage : public TBridgeStorage {
public:
    // Keeps only a reference, so the storage must outlive this wrapper. The time-dependent answers
    // below are asked of the storage at each call, unlike the fields the constructor of
    // TAlternativeSources copies in once.
    explicit TAltStorage(TStStorageBaseData& S) : FStore(S) {}
    bool InOperation(TDateTime T) const override { return FStore.InOperation(T, true); }
    double StorageCapacity(TDateTime T) const override { return FStore.StorageCapacity(T, true); }
    // Only a fuel storage has an unused part; any other kind answers 0.
    double UnusedCapacity(TDateTime T) const override
    {
        auto* F = dynamic_cast<TStStorageFuelData*>(&FStore);
        return F ? F->GetUnUsedCapacity(T) : 0.0;
    }
    double PrimoContent(TDateTime T) const override { return FStore.GetPrimoStorage(T, false); }
    double UltimoContent(TDateTime T) const override { return FStore.GetUltimoStorage(T); }
    // A negative month, for which there is no stored content, gives 0 instead of indexing before
    // the array. The upper end is the caller's to keep.
    double LastContent(int32_t Month) const override
    {
        return Month >= 0 ? FStore.LastContent()[Month] : 0.0;
    }
    double LossFull(TDateTime T, TKXArtExpression* E) const override { return FStore.LossAtFullStorageValue(T, E); }
    double LossEmpty(TDateTime T, TKXArtExpression* E) const override { return FStore.LossAtEmptyStorageValue(T, E); }

private:
    TStStorageBaseData& FStore;
};

// One object serves one alternative. The calculation objects are looked up once, at construction,
// so an object registered later under the same id is not noticed, except for those that a method
// looks up itself through FAlt.
class TAlternativeSources : public TEngBridgeSources {
public:
    // The order matters: MakeInletOutletStores reads FStorages, and MakeElecMarkets reads FMarkets
    // and hands FExtCond to each market item, so the lookups have to come first.
    explicit TAlternativeSources(TKVMain& Alt) : FAlt(Alt)
    {
        FFuels = AltRootData<TFuelDataCalc>(Alt, ridFuelDataCalc);
        FSites = AltRootData<TSitesDataCalc>(Alt, ridSitesDataCalc);
        FStorages = AltRootData<TStorageDataCalc>(Alt, ridStorageDataCalc);
        FEconomy = AltRootData<TEconomyDataCalc>(Alt, ridEconomyDataCalc);
        FExtCond = AltRootData<TExtCondCalc>(Alt, ridExtCondCalc);
        // Asked for as an interface, so whatever object under this id implements IMarketsCalc will
        // do. Only the dummy market needs the concrete class.
        FMarkets = dynamic_cast<IMarketsCalc*>(Alt.RootDataRegister().GetFromId(ridPriorityPeriodsCalc));
        if (FStorages)
            for (int32_t i = 0; i < FStorages->GetDataCount(); ++i) {
                TStStorageBaseData& S = *FStorages->GetData(i);
                // The fields set below are a snapshot: a later change of the storage's name, site
                // or optimiser values does not reach the wrapper.
                auto B = std::make_unique<TAltStorage>(S);
                B->UID = S.UniqueID();
                B->SiteUID = S.GetSiteID();
                // Null marks a storage that is not a fuel storage, and the lines below choose
                // their defaults by it.
                auto* F = dynamic_cast<TStStorageFuelData*>(&S);
                B->IsFuelStorage = F != nullptr;
                // A storage that is not a fuel storage counts as using inlet and outlet; a fuel
                // storage decides for itself.
                B->UsesInletOutlet = F ? F->UsesInletOutlet() : true;
                B->IsVolume = F && F->CapacityType() == ctVolume;
                B->IncludeLoss = S.IncludeLoss();
                B->OptiUsed = S.OptiUsed();
                B->OptiAnnuitizedSpecInvestCost = S.OptiUsed() ? S.optiAnnuitizedSpecInvestCost() : 0.0;
                // Without an optimised fuel storage the factor is 1, which leaves a product
                // unchanged, where 0 would wipe it out.
                B->OptiVolumeEnergyFactor = F && S.OptiUsed() ? F->OptiVolumeEnergyFactor() : 1.0;
                B->OptiUpperValue = S.OptiUpperValue();
                B->Name = S.GetDataName();
                if (auto* Io = dynamic_cast<IStStorageInletOutletData*>(&S)) B->EnergyTypeStr = Io->GetEnergyTypeStr();
                // The list holds pointers, so the wrappers stay at their addresses while it grows.
                // Entry i is storage i of FStorages, as no storage is skipped.
                FStorageList.push_back(std::move(B));
            }
        FPlants = AltRootData<TEnergyPlantCalc>(Alt, ridEnergyPlantCalc);
        FTrans = AltRootData<TTransmissionCalc>(Alt, ridTransmissionCalc);
        MakeInletOutletStores();
        MakeElecMarkets();
        // Held to the end of the constructor, so also while the provider or PlantProductionUnits
        // runs. Constructions on several threads therefore take turns here, and a provider must
        // not set or query the provider or make other sources itself: the mutex is not recursive,
        // and the thread would wait for itself.
        std::lock_guard Lock(AltUnitsProviderMutex());
        FUnits = AltUnitsProvider() ? AltUnitsProvider()(Alt) : PlantProductionUnits(Alt);
    }

    // Collected anew at each call, so changes in the project show at the next one. Where the
    // project identification, settings or strategy is missing, the fields it would fill keep the
    // defaults of TBridgeProjectFlags.
    TBridgeProjectFlags Flags() const override
    {
        TBridgeProjectFlags F;
        auto* IdCalc = AltRootData<TProjectIDCalc>(FAlt, ridProjectIDCalc);
        if (TProjectID* Id = IdCalc ? IdCalc->GetData() : nullptr) {
            F.UseMilpSolver = Id->UseMilpSolver();
            F.TransferInMonthCalc = Id->TransferInMonthCalc();
            F.CalcPeriodLengthMinutes = Id->CalcPeriodLengthMinutes();
            F.MarketModuleSelected = Id->MarketModuleSelected();
            F.AllowOperationInFixedPeriods = Id->AllowOperationInFixedPeriods();
            F.PrivateWireOperationEnabled = Id->PrivateWireOperationEnabled();
            F.SolverEngine = int32_t(Id->SolverEngine());
            F.SolverExternalHandle = Id->SolverEngineExternalHandle();
            F.MilpCbcRatio = Id->MilpCbcRatio();
            F.MilpMaxSec = Id->MilpMaxSec();
        }
        if (const TSettings* S = Settings()) {
            F.MoreStartBlocksCMD = S->MoreStartBlocksCMD;
            F.NumExtraDaysInMonthCalc = S->NumExtraDaysInMonthCalc;
            // True for every main application except maKaloriMax, including one added later.
            F.TradingIsMainApp = S->MainApplication != maKaloriMax;
        }
        // The hook may be unset, which counts as no optimisation in progress.
        F.OptiCalculationInProgress = IsCapacityOptimiserCalculating && IsCapacityOptimiserCalculating();
        auto* St = AltRootData<TStrategyDataCalc>(FAlt, ridStrategyDataCalc);
        if (TStrategyData* D = St ? St->GetData() : nullptr) {
            // Every strategy mode other than smUserDefined becomes bsmMinimizeNPC.
            F.StrategyMode = D->StrategyMode() == smUserDefined ? bsmUserDefined : bsmMinimizeNPC;
            // Converted by number, so the two island mode enumerations must keep the same values;
            // a mode inserted into one of them alone would shift the meaning of those after it.
            F.IslandOperMode = TBridgeIslandMode(int32_t(D->IslandOperMode()));
        }
        return F;
    }
    // The entries are filled by position and so must follow the member order of TBridgeFuel. Both
    // names are passed on, as PrepareTransmissionConstraints chooses between them.
    std::vector<TBridgeFuel> Fuels() const override
    {
        std::vector<TBridgeFuel> R;
        if (!FFuels) return R;
        for (int32_t i = 0; i < FFuels->FuelCount(); ++i) {
            const TFuels* F = FFuels->GetData(i);
            R.push_back({F->UniqueID(), F->GetDataName(), FFuels->FuelName(i), F->RestrictedTransmission()});
        }
        return R;
    }
    // The project's own name for the fuel wins over the fixed text, which serves when the fuels
    // object or the fuel is missing. Dt indexes both tables, so it must lie in 0 to 3.
    QString BuiltInFuelName(TBridgeDemandType Dt) const override
    {
        const uint32_t Id = BridgeBuiltInFuelIds[Dt];
        if (FFuels)
            if (const TFuels* F = FFuels->GetDataUID(Id)) return F->GetDataName();
        static const char* Fallback[4] = {"Heat", "Electricity", "Cooling", "Process heat"};
        return QString::fromLatin1(Fallback[Dt]);
    }
    QString ElectricityDemandText() const override { return DemandTypeToText(dtElectricity); }
    std::vector<TBridgeSite> Sites() const override
    {
        std::vector<TBridgeSite> R;
        if (!FSites) return R;
        for (int32_t i = 0; i < FSites->SiteCount(); ++i) {
            TSitedata* S = FSites->GetSiteData(i);
            // A site without data still takes its place, with UID 0 and an empty name, because a
            // site's position in this list is its site index. With the second of three sites
            // missing, the third keeps index 2.
            R.push_back({S ? S->UniqueID() : 0u, S ? S->GetDataName() : QString(), S});
        }
        return R;
    }
    std::vector<TBridgeMarket> WholesaleMarkets() const override
    {
        std::vector<TBridgeMarket> R;
        if (!FMarkets) return R;
        for (int32_t i = 0; i < FMarkets->GetMarketCount(mmtWholesale); ++i) {
            TPriorityPeriods* M = FMarkets->GetData(mmtWholesale, i);
            // Unlike sites, markets without data are left out, so positions can differ from those
            // in FMarkets: with market 1 of 0 to 2 missing, entry 1 here is market 2. Match by
            // UID, not by index.
            if (!M) continue;
            R.push_back({M->UniqueID(), M->FuelId(), M->MarketType() == mtSpotMarketUserDef,
                         M->MarketType() == mtFixedTariffsUserDef, M->CO2ImportFactorEx(), M->CO2ExportFactorEx()});
        }
        return R;
    }
    // The first hit in list order wins, and 0 means that no wholesale market trades the fuel. The
    // market list is built again at each call.
    uint32_t FirstMarketOfFuel(uint32_t FuelUID) const override
    {
        for (const TBridgeMarket& M : WholesaleMarkets())
            if (M.FuelUID == FuelUID) return M.UID;
        return 0;
    }
    std::vector<TBridgeStorage*> Storages() const override
    {
        std::vector<TBridgeStorage*> R;
        for (const auto& S : FStorageList) R.push_back(S.get());
        return R;
    }
    std::vector<TBridgeProductionUnit*> ProductionUnits() const override
    {
        std::vector<TBridgeProductionUnit*> R;
        for (const auto& U : FUnits) R.push_back(U.get());
        return R;
    }
    int32_t WeatherIndex(uint32_t UID) const override { return FExtCond ? FExtCond->UIDToNdxWeather(UID) : -1; }
    // A missing series gives 0, which a caller cannot tell from a reading of 0; WeatherIndex, with
    // its -1, is the place to find out whether the series exists.
    double WeatherValue(int32_t W, int32_t YearNdx, TDateTime T) const override
    {
        TTimeValue* Tv = FExtCond ? FExtCond->GetACalcWeatherData(YearNdx, W) : nullptr;
        return Tv ? Tv->Value(T) : 0.0;
    }
    int32_t ReadBetaInt(const QString& Name, int32_t Default) const override
    {
        return ReadRegInteger(QStringLiteral("Beta"), Name, Default, false);
    }
    void WriteBetaInt(const QString& Name, int32_t Value) override { WriteRegInteger(QStringLiteral("Beta"), Name, Value); }

    void AddExternCondSymbols(TKXArtExpression& E) const override
    {
        if (FEconomy) FEconomy->CreateVariableListExternCond(E);
    }
    void AddPaymentSymbols(TKXArtExpression& E) const override
    {
        if (FEconomy) FEconomy->CreateVariableListPayment(E);
    }
    // Two independent sources of symbols, the demands first and then the units' hook; either may
    // be absent, and E then simply lacks those names.
    void AddPowerCurveSymbols(TKXArtExpression& E) const override
    {
        if (auto* D = AltRootData<TDemandCalc>(FAlt, ridDemandCalc)) D->SetupFormulars2(E);
        if (UnitsServices().SetUpFunctionsToPowerCurve) UnitsServices().SetUpFunctionsToPowerCurve(E);
    }
    // The storage index is not used: the loss symbols are the same for every storage. The call is
    // static, so it works without a storage object as well.
    void AddLossFormulaSymbols(int32_t, TKXArtExpression& E) const override
    {
        TStorageDataCalc::AddVariablesToLossFormula(E);
    }
    void RefreshPaymentNumbering() override
    {
        if (FEconomy) FEconomy->ClearAndUpdateCalcCache();
    }
    // Economy picks the net present cost payments, otherwise the emissions are listed.
    std::vector<TBridgePayment> Payments(bool Economy) const override
    {
        std::vector<TBridgePayment> R;
        if (!FEconomy) return R;
        const int32_t Count = Economy ? FEconomy->NPCCount() : FEconomy->EmissionsCount();
        for (int32_t i = 0; i < Count; ++i) {
            TEconomyData* P = FEconomy->GetPayment(uint32_t(i), Economy);
            if (!P) {
                // An empty entry holds the place, so that position p in the list stays payment
                // number p.
                R.push_back({});
                continue;
            }
            R.push_back({P, P->PriceAsTS(), P->PriceAsTSString(), double(P->Amount()), P->PaymentSelectFormular()});
        }
        return R;
    }
    // Does nothing where the units services have no updater registered.
    void UpdatePowerUnitsInAllPowercurves() override
    {
        if (!UnitsServices().UpdatePowerUnitsInAllPowercurves) return;
        QString Msg;
        UnitsServices().UpdatePowerUnitsInAllPowercurves(Msg, nullptr, false);
    }

    // Type is a TEcoCalcType passed as a number, so callers must use that enumeration's values.
    // False also means that there is no economy object.
    bool SetCalcTypePaymentFunctions(int32_t Type, const TExprArray& P, const TExprArray& A, int32_t Month) override
    {
        return FEconomy && FEconomy->SetCalcTypePaymentFunctions(TEcoCalcType(Type), P, A, Month);
    }
    // This and the other cost methods forward to the economy object and give 0 without one, so a
    // missing economy looks the same as a cost of nothing.
    double CalcStartCosts(int32_t Month, uint32_t UID, const TExprArray& P, const TExprArray& A) override
    {
        return FEconomy ? FEconomy->CalcStartCosts(Month, UID, P, A) : 0.0;
    }
    double CalcSolverCostonEUnit(TDateTime T, uint32_t UID, const TExprArray& P, const TExprArray& A) override
    {
        return FEconomy ? FEconomy->CalcSolverCostonEUnit(T, UID, P, A) : 0.0;
    }
    double CalcSolverCostonEUnitPWFuel(TDateTime T, uint32_t UID, uint32_t Fuel, const TExprArray& P,
                                       const TExprArray& A) override
    {
        return FEconomy ? FEconomy->CalcSolverCostonEUnitPWFuel(T, UID, Fuel, P, A) : 0.0;
    }
    double CalcSolverCostonEUnitPWMarket(TDateTime T, uint32_t UID, uint32_t Market, const TExprArray& P,
                                         const TExprArray& A) override
    {
        return FEconomy ? FEconomy->CalcSolverCostonEUnitPWMarket(T, UID, Market, P, A) : 0.0;
    }
    // Writes to the alternative's project data, not to this object: OPTIMIZE after an optimiser
    // run and an empty text after an ordinary one.
    void SetLastCalculatedInOpti(bool Optimiser) override
    {
        auto* IdCalc = AltRootData<TProjectIDCalc>(FAlt, ridProjectIDCalc);
        // Every build of a run says the same; written only when it changes (the run's
        // first build, which runs alone), as builds side by side read it meanwhile.
        TProjectID* Id = IdCalc ? IdCalc->GetData() : nullptr;
        const QString Text = Optimiser ? QStringLiteral("OPTIMIZE") : QString();
        if (Id && Id->LastCalculatiedInOptiStr != Text) Id->LastCalculatiedInOptiStr = Text;
    }

    // The storage object decides which stores belong to the site and in what order; each is then
    // matched by UID to the item made at construction. Repeated calls thus return the same item
    // objects, and a store without such an item is left out.
    std::vector<TBridgeInletOutletStore*> InletOutletStores(int32_t SiteNdx) const override
    {
        std::vector<TBridgeInletOutletStore*> R;
        if (!FStorages) return R;
        for (int32_t j = 0; j < FStorages->GetNumberOfInletOutletStores(SiteNdx); ++j) {
            IStStorageInletOutletData* S = FStorages->GetInletOutletStore(SiteNdx, j);
            for (const auto& Io : FIOStores)
                if (S && Io->UID == S->GetUniqueID()) R.push_back(Io.get());
        }
        return R;
    }
    // Searches the four market kinds in the order MakeElecMarkets added them. The dummy market is
    // not among them, so its UID is not found here; null means unknown.
    TBridgeElecMarket* ElecMarket(uint32_t UID) const override
    {
        for (const auto& M : FElecMarkets)
            if (M->UID == UID) return M.get();
        return nullptr;
    }
    // Null unless the markets object is a TPriorityPeriodsCalc.
    TBridgeElecMarket* DummyMarket() const override { return FDummyMarket.get(); }
    // Counts the items of all four kinds without the dummy, so it can exceed the size of
    // WholesaleMarkets.
    int32_t MarketCount() const override { return int32_t(FElecMarkets.size()); }
    std::vector<TBridgeTransmission*> Transmissions() const override
    {
        std::vector<TBridgeTransmission*> R;
        for (const auto& T : FTransList) R.push_back(T.get());
        return R;
    }
    // Does its work once per sources object. Later calls return at once, which keeps the pointers
    // given out by Transmissions valid and the list free of duplicates.
    void PrepareTransmissionConstraints() override
    {
        // Made on first use: the items' capacity formulas read the window's series.
        if (FTransMade || !FTrans) return;
        FTransMade = true;
        if (FTrans->IncludeTransmissionConstraints() && FTrans->PopulateAGroundTemperaturesPossible())
            FTrans->PopulateAGroundTemperatures();
        auto* Ext = FExtCond;
        const TDateTime PlanningStart = Ext ? Ext->CalcStartTime() : 0;
        const std::vector<TBridgeFuel> FuelList = Fuels();
        const std::vector<TBridgeSite> SiteList = Sites();
        // Turns a site UID into its position in the site list, or -1 when no site has it, so an
        // end of a transmission can carry -1.
        const auto SiteNdx = [&](uint32_t UID) {
            for (size_t i = 0; i < SiteList.size(); ++i)
                if (SiteList[i].UID == UID) return int32_t(i);
            return -1;
        };
        for (int32_t i = 0; i < FTrans->GetDataCount(); ++i) {
            TTransmissionData* D = FTrans->GetData(i);
            if (!D) continue;
            auto Cap = std::make_unique<TKXArtExpression>();
            auto Loss = std::make_unique<TKXArtExpression>();
            // Both formula objects get the external condition symbols where the hook is set; only
            // the loss formula also gets the symbols of its own transmission.
            if (const auto& Setup = SitesServices().CreateVariableListExternCond) {
                Setup(*Cap);
                Setup(*Loss);
            }
            SetupFormularsTransmissions(*Loss, D);
            // The item takes over both formula objects; Cap and Loss are null from here on.
            auto T = std::make_unique<TBridgeTransmissionItem>(*FTrans, *D, PlanningStart, std::move(Cap), std::move(Loss));
            for (const TBridgeFuel& F : FuelList)
                if (F.UID == D->FuelId()) {
                    bool BuiltIn = false;
                    for (uint32_t Id : BridgeBuiltInFuelIds) BuiltIn = BuiltIn || Id == F.UID;
                    // A built-in fuel goes by its data name, and so does a fuel whose FuelName is
                    // empty; the others go by FuelName. If no fuel has the transmission's id, the
                    // name keeps its default.
                    T->EnergyTypeName = BuiltIn || F.FuelName.isEmpty() ? F.DataName : F.FuelName;
                }
            T->SiteANdx = SiteNdx(T->SiteAUID);
            T->SiteBNdx = SiteNdx(T->SiteBUID);
            FTransList.push_back(std::move(T));
        }
    }
    // Without a plant object every unit counts as operational, so a missing calendar does not shut
    // the units down.
    bool ProductionUnitOperational(int32_t UnitNdx, TDateTime T) const override
    {
        return !FPlants || FPlants->PlantOperational(UnitNdx, eptProdUnit, T);
    }
    // Null tells the caller that there is no electricity demand at all, as opposed to a series of
    // zeros.
    const TTimeValue* ElecDemandSeries(int32_t YearNdx) const override
    {
        // The total over all sites that the demands' collation keeps (site index -1).
        auto* D = AltRootData<TDemandCalc>(FAlt, ridDemandCalc);
        if (!D || D->GetDemandCount(BridgeBuiltInFuelIds[bdtElectricity]) == 0) return nullptr;
        return D->GetACalcDemandSiteTimeSeries(BridgeBuiltInFuelIds[bdtElectricity], YearNdx, -1);
    }
    uint32_t ElecDemandMarketId() const override
    {
        auto* D = AltRootData<TDemandCalc>(FAlt, ridDemandCalc);
        return D ? D->GetElecMarketID() : 0;
    }
    int32_t BlowOffCountByType(uint32_t FuelUID) const override
    {
        return FPlants ? FPlants->BlowOffCountByType(FuelUID) : 0;
    }
    // The highest value within the window, where WeatherValue reads one moment. A missing series
    // gives 0, which lies above the true maximum of a window that stays below zero.
    double WeatherMax(int32_t W, int32_t YearNdx, TDateTime From, TDateTime To) const override
    {
        TTimeValue* Tv = FExtCond ? FExtCond->GetACalcWeatherData(YearNdx, W) : nullptr;
        return Tv ? Tv->MaxValue(From, To) : 0.0;
    }
    double CalcGPEPCUCosts(TDateTime T, const TExprArray& P, const TExprArray& A) override
    {
        return FEconomy ? FEconomy->CalcGPEPCUCosts(T, P, A) : 0.0;
    }
    // Profit selects which side is returned, hctProfit or hctCost, so a caller wanting both has to
    // ask twice. CalcInletOutletCosts works the same way.
    double CalcGetFixedTariffValue(const TExprArray& P, const TExprArray& A, int32_t MonthNdx, int32_t PeriodNdx,
                                   bool Profit) override
    {
        return FEconomy ? FEconomy->CalcGetFixedTariffValue(P, A, MonthNdx, PeriodNdx, Profit ? hctProfit : hctCost)
                        : 0.0;
    }
    double CalcInletOutletCosts(const TExprArray& P, const TExprArray& A, int32_t MonthNdx, uint32_t StoreUID,
                                int32_t PeriodNdx, bool Profit) override
    {
        return FEconomy ? FEconomy->CalcInletOutletCosts(P, A, MonthNdx, StoreUID, PeriodNdx,
                                                         Profit ? hctProfit : hctCost)
                        : 0.0;
    }

private:
    // Makes one item per store in the storage object's list for site index -1. InletOutletStores
    // later picks from these, so a store missing here cannot be returned there.
    void MakeInletOutletStores()
    {
        if (!FStorages) return;
        for (int32_t j = 0; j < FStorages->GetNumberOfInletOutletStores(-1); ++j) {
            IStStorageInletOutletData* S = FStorages->GetInletOutletStore(-1, j);
            if (!S) continue;
            // Position of the store's own storage among all storages, found by comparing
            // addresses: a store backed by entry 2 gets 2. It stays -1 when none matches.
            int32_t Ndx = -1;
            for (int32_t i = 0; i < FStorages->GetDataCount(); ++i)
                if (FStorages->GetData(i) == S->GetStoreData()) Ndx = i;
            FIOStores.push_back(std::make_unique<TBridgeInletOutletStoreItem>(*S, Ndx));
        }
    }
    void MakeElecMarkets()
    {
        // Casting a null pointer gives null, so this may stand before the test of FMarkets.
        auto* Pp = dynamic_cast<TPriorityPeriodsCalc*>(FMarkets);
        if (!FMarkets) return;
        // This order is also the search order of ElecMarket.
        for (TMainMarketType Mt : {mmtWholesale, mmtPowerOptionUp, mmtRegPowerUp, mmtRegPowerDown})
            for (int32_t i = 0; i < FMarkets->GetMarketCount(Mt); ++i)
                if (TPriorityPeriods* M = FMarkets->GetData(Mt, i))
                    FElecMarkets.push_back(std::make_unique<TBridgeElecMarketItem>(*M, M->IsPrivateWireMarket(), FExtCond));
        // Kept apart from FElecMarkets so that counts and searches by UID do not meet it.
        if (Pp) FDummyMarket = std::make_unique<TBridgeElecMarketItem>(Pp->DummyMarketData(), false, FExtCond);
    }

    // Kept for the lookups made at query time, such as the project identification, strategy and
    // demands. The alternative must outlive this object, which owns none of the calculation
    // objects below.
    TKVMain& FAlt;
    TFuelDataCalc* FFuels = nullptr;
    TSitesDataCalc* FSites = nullptr;
    TStorageDataCalc* FStorages = nullptr;
    TEconomyDataCalc* FEconomy = nullptr;
    TExtCondCalc* FExtCond = nullptr;
    IMarketsCalc* FMarkets = nullptr;
    std::vector<std::unique_ptr<TAltStorage>> FStorageList;
    std::vector<std::unique_ptr<TBridgeProductionUnit>> FUnits;
    TEnergyPlantCalc* FPlants = nullptr;
    TTransmissionCalc* FTrans = nullptr;
    std::vector<std::unique_ptr<TBridgeInletOutletStoreItem>> FIOStores;
    std::vector<std::unique_ptr<TBridgeElecMarketItem>> FElecMarkets;
    std::unique_ptr<TBridgeElecMarketItem> FDummyMarket;
    // Set once PrepareTransmissionConstraints has started its work; without a transmission object
    // it stays false.
    bool FTransMade = false;
    std::vector<std::unique_ptr<TBridgeTransmissionItem>> FTransList;
};

}  // namespace

// Takes effect for sources made afterwards; existing ones keep the units they have. An empty
// function brings PlantProductionUnits back.
void SetBridgeUnitsProvider(TBridgeUnitsProvider Provider)
{
    std::lock_guard Lock(AltUnitsProviderMutex());
    AltUnitsProvider() = std::move(Provider);
}

// The lock is released on return, so another thread may change the provider before the caller uses
// the answer.
bool HasBridgeUnitsProvider()
{
    std::lock_guard Lock(AltUnitsProviderMutex());
    return bool(AltUnitsProvider());
}

// The result refers to the alternative without owning it and must be destroyed first.
std::unique_ptr<TEngBridgeSources> MakeAlternativeSources(TKVMain& Alternative)
{
    return std::make_unique<TAlternativeSources>(Alternative);
}

}  // namespace kx
