// The collation targets of an alternative: its calculation-side objects of carriers,
// sites, demands, transmissions, storages, production units, markets and economy.
#pragma once

#include "bridge/EngDataCollateTargets.h"

#include <memory>
#include <vector>

namespace kx {

// Forward declarations are enough here because the class only keeps pointers and references to
// these types. Names such as IMarketsCalc, TEconomyDataCalc and std::span are neither declared nor
// directly included here, so they have to arrive through EngDataCollateTargets.h.
class TKVMain;
class TEngBridgeSources;
class TFuelDataCalc;
class TSitesDataCalc;
class TDemandCalc;
class TTransmissionCalc;
class TStorageDataCalc;
class TEnergyPlantCalc;
class TPriorityPeriodsCalc;
class TExtCondCalc;
class TProjectIDCalc;

// Adapter that lets the collation read and write one alternative through the TEngCollateTargets
// interface. It keeps references to the alternative and the sources, so both must outlive it. The
// reference members rule out assignment, and the unique_ptr list rules out copying.
class TEngCollateAlternativeTargets : public TEngCollateTargets {
public:
    // Sources give the engine's names of the carriers and the project's switches.
    TEngCollateAlternativeTargets(TKVMain& Alt, TEngBridgeSources& Sources);
    // Defined out of line, so the code that destroys FOwnedStores is compiled with that
    // definition, where TCollateStore has to be a complete type.
    ~TEngCollateAlternativeTargets() override;

    TEngCollateFlags Flags() const override;
    TEcoCollateCalendar Calendar() const override;
    const IMarketsCalc* Markets() const override;
    // Hands out FEco as it stands, which is null unless it has been set. It is not const because
    // the caller gets an object it may change, whereas Markets() gives a read-only view.
    TEconomyDataCalc* Economy() override { return FEco; }

    int32_t FuelCount() const override;
    uint32_t FuelUid(int32_t i) const override;
    QString FuelName(int32_t i) const override;
    int32_t FuelNdxOfName(const QString& Name) const override;
    double FacPowerToEnergy(int32_t i) const override;
    // Production and Create are neighbouring bools, so swapping them still compiles. The carrier
    // is given by index here, not by the uint32_t uid that FuelUid returns.
    TTimeValue* FuelSeries(int32_t i, int32_t Y, bool Production, bool Create) override;
    double GetMFuel(int32_t M, int32_t i, bool Production) const override;
    void SetMFuel(int32_t M, int32_t i, bool Production, double V) override;
    void SetMFuelPeak(int32_t M, int32_t i, bool Production, double V) override;

    int32_t SiteCount() const override;
    QString SiteName(int32_t s) const override;
    int32_t UIDToSiteNdx(uint32_t SiteID) const override;
    // Takes the carrier as a uid, unlike FuelSeries. An int32_t index converts silently to
    // uint32_t, so translate it with FuelUid(i) first.
    TTimeValue* ImbalanceSeries(int32_t s, bool MissingProduction, uint32_t Fuel, int32_t Y, bool Create) override;

    int32_t UnitCount() const override;
    TeEngEnergyConversionUnit* EngineUnit(int32_t U, TeEngCalculation& Eng) override;
    bool CanUseCarrier(int32_t U, int32_t FuelNdx, bool Output) const override;
    TTimeValue* UnitSeries(int32_t U, TCollUnitSeries Kind, int32_t Y, bool Create) override;
    TTimeValue* UnitFlowSeries(int32_t U, TCollUnitFlow Kind, int32_t FuelNdx, int32_t Y, bool Create) override;
    int32_t UnitMarketIndex(int32_t U) const override;
    bool OperFromStart(int32_t U) const override;
    // Gives two results: the returned bool, and a capacity written through Cap. Test the bool
    // before relying on Cap.
    bool FixedOutputCapacity(int32_t U, int32_t FuelNdx, double& Cap) const override;
    void SetUnitOptiResultDelta(int32_t U, double V) override;
    void ClearProdPlan(int32_t U) override;
    double GetUnitMonthly(TCollUnitMonthly Kind, int32_t M, int32_t U, int32_t Sub) const override;
    void SetUnitMonthly(TCollUnitMonthly Kind, int32_t M, int32_t U, int32_t Sub, double V) override;
    void SetLastDelta(int32_t U, int32_t M, double V) override;
    bool UnitHasFixedPriority(int32_t U) const override;
    int32_t UnitEEGPriority(int32_t U) const override;
    bool MarketOptiExport(int32_t m) const override;
    void SetMarketOptiResultDelta(int32_t m, double V) override;
    void SetFuelOptiResultSize(int32_t i, double OptimalCapacity) override;
    std::vector<TCollateTrade> UnitTrades(int32_t U) const override;
    // Has no Y, unlike UnitSeries. A call written as (U, Y) still compiles: with Y = 5 the number
    // converts to bool and is taken as Create = true.
    TTimeValue* UnitSpotBiddingPriceSeries(int32_t U, bool Create) override;
    double UnitSpotPrice(int32_t U, TDateTime T, int32_t Y) const override;
    bool MarketIsSpotAuto(int32_t m) const override;
    TTimeValue* MarketStorageProdSeries(int32_t m, int32_t Y, bool Create) override;
    void SetMarketStorageProdMonthly(int32_t M, int32_t m, double V) override;
    int32_t DemandEEGUmlage(uint32_t Fuel, int32_t j) const override;
    TTimeValue* UnitCostSeries(int32_t U, int32_t FuelNdx, int32_t Y, bool Create) override;
    int32_t FuelMarketIndex(int32_t FuelNdx) const override;
    TTimeValue* PrivateWireSeries(int32_t U, TCollPrivateWire Kind, int32_t Y, bool Create) override;
    void SetPrivateWireMonthly(int32_t U, TCollPrivateWire Kind, int32_t M, double V) override;
    bool HasFuelMarket(int32_t FuelNdx) const override;
    double CO2FromFuel(double Power, int32_t FuelNdx, TDateTime T) const override;

    std::vector<TCollateRejection> Rejections() const override;
    TTimeValue* BlowOffSeries(uint32_t Fuel, uint32_t Elec, int32_t Y, int32_t S, bool Create) override;

    // The vector is a copy but its elements are raw pointers, so they must not be deleted by the
    // caller or used after this object is gone.
    std::vector<TCollateStore*> InletOutletStores() override;
    std::vector<TCollateStore*> FuelStores() override;

    int32_t DemandCount(uint32_t Fuel) const override;
    bool DemandSiteOK(int32_t j, int32_t s, uint32_t Fuel) const override;
    int32_t DemandMarketIndex(uint32_t Fuel, int32_t j) const override;
    double DemandPrioInBaseEU(uint32_t Fuel, int32_t j, int32_t Prio, int32_t s, TDateTime From,
                              TDateTime To) const override;
    double MaxDemandInBasePU(uint32_t Fuel, int32_t j, TDateTime From, TDateTime To) const override;
    double DemandInBasePU(uint32_t Fuel, int32_t j, TDateTime T) const override;
    // Batch form of DemandInBasePU. The spans carry separate lengths and indexing them is not
    // bounds-checked, so Out needs room for a value per entry of T.
    void DemandsInBasePUAt(uint32_t Fuel, int32_t j, std::span<const TDateTime> T, std::span<double> Out) const override;
    void SetMDemand(int32_t M, uint32_t Fuel, int32_t j, int32_t Prio, int32_t s, double V) override;
    void SetMDemandPeak(int32_t M, uint32_t Fuel, int32_t j, double V) override;
    double GetMDemandTotal(int32_t M, uint32_t Fuel) const override;
    double GetMExport(int32_t M, uint32_t Fuel) const override;
    double GetMImport(int32_t M, uint32_t Fuel) const override;
    double GetMStorageLoss(int32_t M, uint32_t Fuel) const override;
    double GetMConversionLoss(int32_t M, uint32_t Fuel) const override;
    double GetMTransmissionLoss(int32_t M, uint32_t Fuel) const override;

    int32_t MarketCount() const override;
    int32_t MarketIndexOfUid(uint32_t MarketID) const override;
    int32_t MarketGroupCount(int32_t m) const override;
    int32_t MarketGroupAt(int32_t m, TDateTime T) const override;
    void MarketGroupsAt(int32_t m, std::span<const TDateTime> T, std::span<int32_t> Out) const override;
    bool MarketIsSpot(int32_t m) const override;
    uint32_t MarketFuel(int32_t m) const override;
    int32_t MarketSiteNdx(int32_t m) const override;
    uint32_t ElectricityFuel() const override;
    double MarketCO2(int32_t m, TDateTime T, bool Import) const override;
    double ElectricityDemandAt(TDateTime T) const override;
    void MarketCO2At(int32_t m, std::span<const TDateTime> T, bool Import, std::span<double> Out) const override;
    void ElectricityDemandsAt(std::span<const TDateTime> T, std::span<double> Out) const override;
    double BlowOffElecCons(uint32_t Fuel, TDateTime T) const override;
    bool NoBlowOffElecCons() const override;
    // M and m are different arguments of the same type, and their order varies between methods.
    // SetMarketPeak(3, 0, 5, ...) means M = 3, g = 0, m = 5, while SetMarketMonthPeak(3, 0, 5,
    // ...) means m = 3, g = 0, M = 5. The compiler cannot catch a mix-up of the two.
    void SetMarketPeak(int32_t M, int32_t g, int32_t m, bool Export, double V) override;
    void SetMarketMonthly(int32_t M, int32_t g, int32_t m, bool Export, double V) override;
    double GetMarketCO2Monthly(int32_t M, int32_t m, bool Import) const override;
    void SetMarketCO2Monthly(int32_t M, int32_t m, bool Import, double V) override;
    TTimeValue* MarketSeries(int32_t m, int32_t g, int32_t Y, bool Export, bool Create) override;
    TTimeValue* MarketCO2ImportSeries(int32_t m, int32_t Y, bool Create) override;
    // Puts m first and M last, the reverse of SetMarketPeak, and takes a TTimeValueRec instead of
    // a plain double.
    void SetMarketMonthPeak(int32_t m, int32_t g, int32_t M, bool Export, const TTimeValueRec& V) override;

    int32_t TransmissionCount() const override;
    TCollateTransmission Transmission(int32_t i) const override;
    TTimeValue* TransmissionSeries(int32_t i, TCollTransSeries Kind, int32_t Y, bool Create) override;
    void SetTransmissionMonthly(int32_t i, TCollTransSeries Kind, int32_t M, double V) override;
    // Receives a time window and no value, unlike SetTransmissionMonthly, so the maxima have to be
    // determined behind this call.
    void SetTransmissionMaxima(int32_t i, int32_t M, TDateTime From, TDateTime To) override;
    void SetTransmissionOptiResultSize(int32_t i, double V) override;
    void GenerateHydraulics(int32_t i, TDateTime From, TDateTime To, int32_t Y, bool ClearYear) override;

private:
    // Not const, so it can be called only from non-const methods, which InletOutletStores and
    // FuelStores are.
    void MakeStores();
    QString DataName(int32_t FuelNdx) const;

    // Members are initialised in declaration order, so the two references are bound before any
    // later member that might be initialised from them.
    TKVMain& FAlt;
    TEngBridgeSources& FSources;
    TEngCollateFlags FFlags;
    std::vector<QString> FEngineNames;
    // These pointers start as null, so a lookup that sets none of them leaves a testable state.
    // Being raw, they free nothing when this object is destroyed.
    TFuelDataCalc* FFuels = nullptr;
    TSitesDataCalc* FSites = nullptr;
    TDemandCalc* FDemands = nullptr;
    TTransmissionCalc* FTrans = nullptr;
    TStorageDataCalc* FStorages = nullptr;
    TEnergyPlantCalc* FUnits = nullptr;
    TPriorityPeriodsCalc* FMarkets = nullptr;
    TExtCondCalc* FExt = nullptr;
    TProjectIDCalc* FPid = nullptr;
    TEconomyDataCalc* FEco = nullptr;
    // Starts false, which tells stores not yet built apart from an alternative that simply has
    // none; empty lists alone could not show the difference.
    bool FStoresMade = false;
    // Holds ownership of the stores. Growing this vector moves the unique_ptrs but not the stores
    // themselves, so raw pointers to them stay valid until an entry is removed or reset.
    std::vector<std::unique_ptr<TCollateStore>> FOwnedStores;
    // Non-owning lists. Clearing them frees no store, and they must be emptied or rebuilt whenever
    // the stores they point to are released.
    std::vector<TCollateStore*> FIOStores, FFuelStores;
};

}  // namespace kx
