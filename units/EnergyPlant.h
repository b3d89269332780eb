// The data item of one energy conversion unit: a production unit (boiler, CHP, heat
// pump, chiller, solar, wind farm, electrolyser, fuel consumer, user-defined, heat
// exchanger), an energy rejection unit, a hydro storage, or one of the two older kinds
// (thermal store, heat rejection) still read from old files. Its operation lives in the
// operation state (PowerCurveData.h); the item carries the monthly results back into
// the project file.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "document/KVBaseData.h"
#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "sites/ConnectedMarket.h"
#include "sites/DemandTypes.h"
#include "sites/HeatStorageData.h"
#include "sites/NonAvailableTimesData.h"
#include "sites/RejectionData.h"
#include "sites/RestrictedPeriodData.h"
#include "sites/WindFarmData.h"
#include "units/ElectrolyzerData.h"
#include "units/HeatPumpData.h"
#include "units/HydroStorageData.h"
#include "units/PowerCurveData.h"
#include "units/SolarUnitData.h"
#include "units/UnitPartOwner.h"

namespace kx {

struct TWindFarmInputs;

KX_ENUM(TEnergyPlantType, eptProdUnit, eptHeatStorage, eptHeatBlowOff, eptStorage, eptRejection)
KX_ENUM(TAutoPrioType, aptCalc, aptHigh, aptLow)
KX_ENUM(TStoreType, stHydro)
KX_ENUM(TProductionVariation, pvSameProd, pvWorstCase, pvUserDefined)
KX_ENUM(TTaxFormula, afAE065formel, afBVformel, afCProRata, afDE09formel, afFixedPercent)
enum TMaxAlReason { marElecNoMarket, marAbsorpCool, marFuelProduction, marHeat, marProcHeat, marNone };

// The display text of the unit kind ("Production unit", ...); "" outside the range.
QString EnergyPlantTypeText(TEnergyPlantType AType);
// The display text of a demand type: "Heat", "Electricity", "Cooling", "Process Heat".
QString UnitDemandTypeText(TDemandType AType);

// One calculation step of the unit's trading plan.
struct TTradeRecord {
    TDateTime TradeDateTime = 0;
    double OperationState = 0;
    double TRPriority = 0;
    double PlannedElecProd = 0;
    int32_t PlannedElecProdPrioReduction = 0;
    bool UserDefinedBid = false;
    double LimitElecProd = 0;
    bool SpotOffered = false;
    TSpotWon SpotWon = swAllWon;
    double SpotWonMW = 0, SpotBoilerSubstMW = 0, SpotDelta = 0;
    bool SpotWonandCompleted = false, SpotWonAndDropped = false;
    double SpotBidPrice = 0;
    bool UpwardRegWonandCompleted = false, DownwardRegWonandCompleted = false;
    double RegPowerBidPrice = 0;
    friend bool operator==(const TTradeRecord&, const TTradeRecord&) = default;
};
using TTradeAr = std::vector<TTradeRecord>;

struct TProdPlan {
    TDateTime StartTime = 0;
    TDateTime StopTime = 0;
    float _Load = 0;
    bool Locked = false;
};

struct TBalPriceIntervalRec {
    // "other unit/this unit" (cooling: "partner/absorption unit = electrical chiller").
    QString Name;
    double Value = 0;
    // The two units of the pair by themselves: a unit name may hold a "/" itself, so
    // the joined name cannot be split back reliably.
    QString OtherUnit, OwnUnit;
};

struct TeCalcConnect {
    int32_t nodeNdx = 0;
    int32_t puNdx = 0;
    double puID = 0;
};

// Monthly market production, kept readable for older files (never filled).
class TMarketProd : public TPersistent {
    KX_STREAMED_CLASS(TMarketProd)
public:
    TDoubleMat MElecPurchaseNew{1, 1}, MElecSaleNew{1, 1}, MElecPurchasePeak{1, 1}, MElecSalePeak{1, 1};
    TDoubleAr MElDelivXPOPTimeSNew{1}, MElReceiXPOPTimeSNew{1};
};
class TMarketProdColl : public TCollectionOf<TMarketProd> {
public:
    TMarketProd& GetItems(int32_t Index) { return Items(Index); }
};

// A per-fuel result dictionary of the calculation: fuel data name -> one series per year.
using TFuelSeriesDic = std::map<QString, std::vector<std::unique_ptr<TTimeValue>>>;
// The per-year series of a unit (owned; entries may be empty).
using TYearSeries = std::vector<std::unique_ptr<TTimeValue>>;

class TEnergyPlant : public TPeriodRestrictedBaseData, public ISiteBasedData, public IUnitPartOwner {
    KX_STREAMED_CLASS(TEnergyPlant)
public:
    TEnergyPlant();
    ~TEnergyPlant() override;

    // --- construction, copying, flags ------------------------------------------------------
    void Initialize(int32_t DType) override;
    bool GetCalcChanged() const override;
    void SetCalcChanged(bool Value) override;
    bool GetChanged() const override;
    void SetChanged(bool Value) override;
    int32_t GetSubDataType() const override;
    void PreSetData() override;
    void PostSetData() override;
    TStatus GetStatus() override;

    // --- kinds and the operation state -----------------------------------------------------
    TEnergyPlantType EnergyPlantType() const { return FEnergyPlantType; }
    void SetEnergyPlantType(TEnergyPlantType Value);
    QString EnergyPlantTypeName() const { return EnergyPlantTypeText(FEnergyPlantType); }
    bool IsProdUnit() const { return FEnergyPlantType == eptProdUnit; }
    TOperStateColl& OperState() { return FOperState; }
    const TOperStateColl& OperState() const { return FOperState; }
    void SetOperState(const TOperStateColl& Value);
    // Operation state 0, or nullptr.
    TOperState* State0() { return FOperState.Count() > 0 ? &FOperState.Items(0) : nullptr; }
    const TOperState* State0() const { return FOperState.Count() > 0 ? &FOperState.Items(0) : nullptr; }
    // The production-unit type of state 0 (puCHP without a state).
    TProductionUnitType PUType() const { return State0() ? State0()->ProductionUnitType() : puCHP; }

    // --- simple properties ------------------------------------------------------------------
    const QString& EnergyPlantName() const { return FEnergyPlantName; }
    void SetEnergyPlantName(const QString& Value);
    TAutoPrioType AutoPrioType() const { return FAutoPrioType; }
    void SetAutoPrioType(TAutoPrioType Value);
    TStoreType StorageType() const { return FStorageType; }
    void SetStorageType(TStoreType Value);
    double PrimoStorage() const { return FPrimoStorage; }
    void SetPrimoStorage(double Value);
    double UltimoStorage() const { return FUltimoStorage; }
    void SetUltimoStorage(double Value);
    int32_t StartUpPeriod() const { return FStartUpPeriod; }
    void SetStartUpPeriod(int32_t Value);
    int32_t ShutDownPeriod() const { return FShutDownPeriod; }
    void SetShutDownPeriod(int32_t Value);
    uint32_t GetSiteID() const override;
    void SetSiteID(uint32_t Value) override;
    uint32_t StoredSiteID() const { return FSiteID; }
    float MinimumOperatingTime() const { return FMinimumOperatingTime; }
    void SetMinimumOperatingTime(float Value);
    int32_t MinimumNonOperatingTime() const { return FMinimumNonOperatingTime; }
    void SetMinimumNonOperatingTime(int32_t Value);
    int32_t LoadChangeFrequency() const { return FLoadChangeFrequency; }
    void SetLoadChangeFrequency(int32_t Value);
    uint32_t ElectricityMarketID() const { return FElectricityMarketID; }
    void SetElectricityMarketID(uint32_t Value);
    bool OperationInFixedPeriods() const { return FOperationInFixedPeriods; }
    void SetOperationInFixedPeriods(bool Value);
    bool MustRunUnit() const { return FMustRunUnit; }
    void SetMustRunUnit(bool Value);
    uint32_t MustRunUnitTSUID() const { return FMustRunUnitTSUID; }
    void SetMustRunUnitTSUID(uint32_t Value);
    uint32_t TSHistElProd() const { return FTSHistElProd; }
    void SetTSHistElProd(uint32_t Value);
    uint32_t TSHistHeatProd() const { return FTSHistHeatProd; }
    void SetTSHistHeatProd(uint32_t Value);
    bool TradePriceIndep() const { return FTradePriceIndep; }
    void SetTradePriceIndep(bool Value);
    bool TradeMaxEffectCalc() const { return FTradeMaxEffectCalc; }
    void SetTradeMaxEffectCalc(bool Value);
    bool TradeDayAheadParticipate() const { return FTradeDayAheadParticipate; }
    void SetTradeDayAheadParticipate(bool Value);
    bool UseInBoilerSubstitutionKaloriMarkt() const { return FUseInBoilerSubstitutionKaloriMarkt; }
    void SetUseInBoilerSubstitutionKaloriMarkt(bool Value);
    uint32_t EEGMarketID() const { return FEEGMarketID; }
    void SetEEGMarketID(uint32_t Value);
    TEEGUmlageType EEGUmlage() const { return FEEGUmlage; }
    void SetEEGUmlage(TEEGUmlageType Value);
    int32_t EEGUmlagePriority() const { return FEEGUmlagePriority; }
    void SetEEGUmlagePriority(int32_t Value);
    TBlowOffStrategy HeatBlowOffStrategy() const { return FHeatBlowOffStrategy; }
    void SetHeatBlowOffStrategy(TBlowOffStrategy Value);
    TBlowOffStrategy ProcHeatBlowOffStrategy() const { return FProcHeatBlowOffStrategy; }
    void SetProcHeatBlowOffStrategy(TBlowOffStrategy Value);
    TBlowOffStrategy CoolingBlowOffStrategy() const { return FCoolingBlowOffStrategy; }
    void SetCoolingBlowOffStrategy(TBlowOffStrategy Value);
    TBlowOffStrategy BlowOffStrategy() const { return FBlowOffStrategy; }
    void SetBlowOffStrategy(TBlowOffStrategy Value) { FBlowOffStrategy = Value; }
    uint32_t WindID() const { return FWindID; }
    void SetWindID(uint32_t Value);
    double WindAmountMWh() const { return FWindAmountMWh; }
    void SetWindAmountMWh(double Value);
    TProductionVariation WindProdVariation() const { return FWindProdVariation; }
    void SetWindProdVariation(TProductionVariation Value);
    float BlowOffCapacity() const { return FBlowOffCapacity; }
    void SetBlowOffCapacity(float Value);
    float OwnElDemand() const { return FOwnElDemand; }
    void SetOwnElDemand(float Value);
    TPowerUnit PowerUnit() const { return FPowerUnit; }
    bool FullPeriodCalculated() const { return FFullPeriodCalculated; }
    void SetFullPeriodCalculated(bool Value) { FFullPeriodCalculated = Value; }
    bool OptiUsed() const { return FOptiUsed; }
    void SetOptiUsed(bool Value) { FOptiUsed = Value; }
    const QString& OptiEnergyType() const { return FOptiEnergyType; }
    void SetOptiEnergyType(const QString& Value) { FOptiEnergyType = Value; }
    int32_t OptiLifeTime() const { return FOptiLifeTime; }
    void SetOptiLifeTime(int32_t Value) { FOptiLifeTime = Value; }
    double OptiUpperValue() const { return FOptiUpperValue; }
    void SetOptiUpperValue(double Value) { FOptiUpperValue = Value; }
    double OptiSpecInvestmentPerUnit() const { return FOptiSpecInvestmentPerUnit; }
    void SetOptiSpecInvestmentPerUnit(double Value) { FOptiSpecInvestmentPerUnit = Value; }
    double OptiResultDelta() const { return FOptiResultDelta; }
    void SetOptiResultDelta(double Value) { FOptiResultDelta = Value; }

    // --- owned parts ------------------------------------------------------------------------
    TNonAvailableTimesData& NonAvailableTimes() { return *FNonAvailableTimes; }
    void SetNonAvailableTimes(const TNonAvailableTimesData& Value);
    TNonOperTimesColl& NonOperTimes() { return FNonOperTimes; }
    TRejectionData& RejectionData() { return *FRejectionData; }
    const TRejectionData& RejectionData() const { return *FRejectionData; }
    void SetRejectionData(const TRejectionData& Value) { FRejectionData->Assign(Value); }
    THeatBlowOffData& HeatBlowOffData() { return *FHeatBlowOffData; }
    TSolarUnitData& SolarUnit() { return *FSolarUnit; }
    const TSolarUnitData& SolarUnit() const { return *FSolarUnit; }
    // Takes the object in place of the owned one.
    void SetSolarUnit(std::unique_ptr<TSolarUnitData> Value);
    THeatStorageData& HeatStorageData() { return *FHeatStorageData; }
    // Takes the object as the thermal-store part (the unit becomes its owner).
    void SetHeatStorageData(std::unique_ptr<THeatStorageData> Value);
    TWindFarmData& WindFarm() { return *FWindFarm; }
    const TWindFarmData& WindFarm() const { return *FWindFarm; }
    void SetWindFarm(std::unique_ptr<TWindFarmData> Value);
    THeatPumpData& HeatPump() { return *FHeatPump; }
    const THeatPumpData& HeatPump() const { return *FHeatPump; }
    void SetHeatPump(std::unique_ptr<THeatPumpData> Value);
    TElectrolyzerData& Electrolyzer() { return *FElectrolyzer; }
    void SetElectrolyzer(std::unique_ptr<TElectrolyzerData> Value);
    THydroStorageData& HydroStore() { return *FHydroStore; }
    void SetHydroStore(std::unique_ptr<THydroStorageData> Value);
    TConnectedMarketsColl& ConnectedMarkets() { return FConnectedMarkets; }
    const TConnectedMarketsColl& ConnectedMarkets() const { return FConnectedMarkets; }
    void SetConnectedMarkets(const TConnectedMarketsColl& Value) { FConnectedMarkets.Assign(Value); }
    // The first connected market of that main type with a market id above 0, or nullptr.
    TConnectedMarket* ConnectedMarketByMainMarket(TMainMarketType AMainMarket);
    // Deletes every connected market of that main type.
    void ConnectedMarketByMainMarketDelete(TMainMarketType AMainMarket);
    TSingleMat& NonOperHours() { return FNonOperHours; }
    TLongintAr& PCTableCollumnWidth() { return FPCTableCollumnWidth; }
    TMarketProdColl& MarketProdMonthly() { return FMarketProdMonthly; }
    QStringList& TSHistMapList() { return FTSHistMapList; }
    const QStringList& TSHistMapList() const { return FTSHistMapList; }
    void SetTSHistMapList(const QStringList& Value) { FTSHistMapList = Value; }
    TTradeAr& TradeAr() { return FTradeAr; }
    const TTradeAr& TradeAr() const { return FTradeAr; }
    QStringList& LocErrorListPowerCurves() { return FLocErrorListPowerCurves; }
    void ClearTradeAr(int32_t aLen, TDateTime aCalcStartTime, int32_t aCalcStepsPerHour, bool aClearPlan);
    void SetMyUsedTSInStrategyList(const QList<TKVBaseData*>& Value) { MyUsedTSInStrategyList = Value; }

    // --- monthly results (by key name) ----------------------------------------------------
    // The monthly arrays and matrices are reached by their key; nullptr for other names.
    TDoubleAr* MArray(const char* Key);
    TDoubleMat* MMatrix(const char* Key);
    TDoubleAr& MHeatProduction() { return FMHeatProduction; }
    TDoubleMat& MFuelConsumption2() { return FMFuelConsumption2; }
    TDoubleMat& MFuelProduction2() { return FMFuelProduction2; }
    TDoubleMat& MElecProduction() { return FMElecProduction; }
    TDoubleMat& MElecConsumption() { return FMElecConsumption; }
    TDoubleAr& MStorageInput() { return FMStorageInput; }
    TDoubleAr& MHeatBlowOff() { return FMHeatBlowOff; }
    TDoubleMat& MHeatBlowOffElecConsNew() { return FMHeatBlowOffElecConsNew; }
    TDoubleAr& MFuelConsumption() { return FMFuelConsumption; }
    TDoubleMat& MFuelConsumptionPeak2() { return FMFuelConsumptionPeak2; }
    TDoubleMat& MFuelConsumptionCap2() { return FMFuelConsumptionCap2; }
    TDoubleMat& MFuelProdCap2() { return FMFuelProdCap2; }
    TDoubleMat& MFuelProductionPeak2() { return FMFuelProductionPeak2; }
    TDoubleMat& MOperTime() { return FMOperTime; }
    TDoubleAr& MTurnOns() { return FMTurnOns; }
    TDoubleAr& MStops() { return FMStops; }
    TDoubleAr& MLoadChanges() { return FMLoadChanges; }
    TDoubleAr& MFullLoadHours() { return FMFullLoadHours; }
    TDoubleAr& MCO2Prod() { return FMCO2Prod; }
    TDoubleAr& MCO2Consum() { return FMCO2Consum; }
    TDoubleAr& MEEGCoveringOwnDemand() { return FMEEGCoveringOwnDemand; }

    // --- queries (capabilities, references) -------------------------------------------------
    bool Elproduction() const;
    bool ElConsumption() const;
    bool CoolProduction() const;
    bool Heatproduction() const;
    bool ProcHeatproduction() const;
    bool HeatConsumption() const;
    bool ProcHeatConsumption() const;
    bool FuelProduction() const;
    bool FuelConsumption() const;
    bool FuelConsumptionByNdx(int32_t Ndx) const;
    bool FuelProductionByNdx(int32_t Ndx) const;
    int32_t ActivePowerCurveColumns() const;
    int32_t GetPrioBand() const;
    // Whether the unit's net production cost is per unit of cooling (a chiller, or a unit
    // whose one product of heat, process heat and cooling is cooling) rather than per
    // unit of heat and process heat.
    bool NPCPerCooling() const;
    bool HasMaxAllowed(bool AUserDefinedStrategy, bool ACooling) const;
    TMaxAlReason MaxAllowedReason() const;
    bool IsHeatExchanger() const;
    bool BlowOffAllowedInAnyPriority(TDemandType ADemandType) const;
    void SetBlowOffAllowedInAllPriorities(TDemandType ADemandType, bool Value);
    bool IsRunning(TDateTime, int32_t) const { return false; }
    bool HasPrivateWire() const { return false; }
    QString getMyElecEnergyType() const;
    bool HasHistory(const QString& EnergyTypeName) const;
    TKVBaseData* HistoryTS(const QString& EnergyTypeName) const;
    double optiAnnuitizedSpecInvestCost() const;
    double optiAnnuitizedInvestCost() const { return FOptiUpperValue * optiAnnuitizedSpecInvestCost(); }
    virtual double optifactor() const { return optiMaxVal != 0 ? FOptiUpperValue / optiMaxVal : 0; }
    void SetRestrictElProdToOwnDemands(bool Value);

    uint32_t GetElecMarketID() const;
    TKVBaseData* GetElecMarket() const;
    bool GetAllowedStorage(uint32_t aFuelID) const { return State0() && State0()->GetAllowedStorage(aFuelID); }
    bool GetAllowedTransmit(uint32_t aFuelID) const { return State0() && State0()->GetAllowedTransmit(aFuelID); }
    void SetAllowedStorage(uint32_t aFuelID, bool Value);
    void SetAllowedTransmit(uint32_t aFuelID, bool Value);
    bool ContainsFuelInput(uint32_t aFuelID) const;
    bool ContainsFuelOutput(uint32_t aFuelID) const;
    std::vector<TFuelColorPair> GetOutputFuels() override;
    std::vector<TFuelColorPair> GetInputFuels() override;
    int32_t GetNewColor() const;
    // A copied unit is told apart from its original in charts and diagrams: a colour of
    // its own.
    void CopiedInProject() override { SetColor(GetNewColor()); }
    void GetUsedEnergyTypesForPresentation(QStringList& ASL) const;
    void FreeAndNillFormularInPowercurves();

    void GetMyUsedTSList(bool All) override;
    void GetMyUsedDemandList() override;
    void GetMyUsedTSInStrategyList();
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override;
    void HandleWeatherDataIdChange(uint32_t OldID, uint32_t NewID, const QString& OldSym,
                                   const QString& NewSym) override;
    void HandleFuelDataIdChange(uint32_t OldID, uint32_t NewID, const QString& OldSym, const QString& NewSym) override;
    void HandleDemandDataIdChange(uint32_t OldID, uint32_t NewID, const QString& OldSym,
                                  const QString& NewSym) override;
    void HandleECUDataIdChange(uint32_t OldID, uint32_t NewID, const QString& OldSym, const QString& NewSym) override;
    void HandleElMarketDataIdChange(uint32_t OldID, uint32_t NewID, const QString& OldSym,
                                    const QString& NewSym) override;

    // --- net production cost ----------------------------------------------------------------
    double CalcNPCPriority(std::vector<TKXArtExpression*>& APayPriceArtEx,
                           std::vector<TKXArtExpression*>& APayAmountArtEX, int32_t AMonthNdx, TDateTime ADt,
                           double AElProgVal, TPowerCurve* APowerCurve, std::vector<double>& Aar,
                           bool AReturnAarValues, double AResDemand, bool CoverOwnDemand);
    // The net-production-cost line over the electricity price from the costs at the
    // prices 0 and 100 (heat, or cooling for the chillers only).
    void SetLineCoefficients(double C0, double C100, bool ACooling);

    // --- results ----------------------------------------------------------------------------
    virtual void InitializeResultArrays(int32_t NMonth);
    void ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT);
    TYearSeries& YearSeries(int32_t Family) { return FYearSeries.at(size_t(Family)); }
    TTimeValue* GetAImportTimeSeries(int32_t Y) const;
    void SetAImportTimeSeries(int32_t Y, std::unique_ptr<TTimeValue> Value);
    TTimeValue* GetAEEGExportTimeSeries2018(int32_t Y) const;
    TTimeValue* GetAEEGFullLoadWithSpotPriceRestricTS(int32_t Y) const;
    TTimeValue* GetYearSeries(int32_t Family, int32_t Y) const;
    void SetYearSeries(int32_t Family, int32_t Y, std::unique_ptr<TTimeValue> Value);
    TTimeValue* AEnergyTypeConsumptionTimeSeries(int32_t Year, uint32_t aFuelId) const;
    TTimeValue* AEnergyTypeProductionTimeSeries(int32_t Year, uint32_t aFuelId) const;

    // --- power-curve checks -----------------------------------------------------------------
    bool FormularsInPowerCurvesOK(bool ASilent);
    bool PowerCurveMaxValuesEX(TDateTime dt, TDateTime dtEnd);
    void UpdateEnergyTypeFuelDic(bool AIsLoading);
    bool IsSymbolUsedInPowerCurve(const QString& S) const;
    double CalcWindFarmModifier(double AProd);

    // --- what the heat-pump and electrolyser parts ask of the unit ------------------------
    bool FirstPowerCurveUnitTexts(QString& HeatProdUnit, QString& ElConUnit) const override;
    void ReplaceFirstStatePowerCurve(const TGeneratedPowerCurve& Curve) override;
    void RefreshPowerCurveUnits() override;
    int32_t FirstStatePowerCurveCount() const override;
    bool PowerCurveHasElConFormula(int32_t Row) const override;
    double PowerCurveCellValue(int32_t Row, const QString& EnergyTypeName, bool Input) const override;

    // --- public working members of the calculation -----------------------------------------
    TDoubleAr AEEGFullLoadSaldoEigenStromUsed{1}, AEEGFullLoadSaldoEinspeisungUsed{1};
    std::vector<TProdPlan> ProdPlan;
    double EcoCoeffAx = 0, EcoCoeffB = 0, EcoCoolCoeffAx = 0, EcoCoolCoeffB = 0;
    TDoubleAr LastDeltas{1};
    std::vector<TBalPriceIntervalRec> BalPriceAr, BalPriceCoolAr;
    bool TradeAllowBlowOffOnRegulatingStep = false;
    QList<TKVBaseData*> MyUsedTSInStrategyList;
    double optiMaxVal = 0, OptiCapCalculated = 0;
    bool DoBlockBid = false;
    bool CanShowPowercurves = true;
    bool testflag = false;
    TeCalcConnect eCalcConnect;
    bool OperStategyAffectedByTS = false;
    int32_t NPOBoilerIndex = 0;
    // Per balance price (one entry without any), the net production cost of each
    // payment by its running number, as the last net-production-cost pass left them.
    std::vector<std::vector<double>> PUNPCArray;
    std::vector<double> ElProgvalueAr;
    std::vector<int32_t> NPCElecPeriodAr;
    void* MySimulationEngine = nullptr;  // the unit's engine object, not owned
    int32_t MySimylationEtypeNdx = 0;
    std::unique_ptr<TFuelSeriesDic> PowerInputTimeSeries, PowerOutputTimeSeries, CapInputTimeSeries,
        CapOutputTimeSeries, ProductionCostTimeSeries;
    // Per year: the priority the dispatch by priority ranked the unit by (its net
    // production cost under that strategy), one point where it changes. Not stored.
    std::vector<std::unique_ptr<TTimeValue>> PriorityTimeSeries;

    // The per-year series families, in the order of their accessors.
    enum TYearFamily : int32_t {
        yfFullLoadHour,
        yfFullLoadHourAcc,
        yfHoursOfOperation,
        yfStart,
        yfStop,
        yfLoadChange,
        yfEEGNet,
        yfEEGFull,
        yfEEGCoveringOwnDemand,
        yfEEGExport,
        yfEEGExport2018,
        yfEEGFullLoadWithSpotPriceRestric,
        yfEEGFullLoad,
        yfImport,
        yfUsedOwnProduction,
        kYearFamilyCount
    };

    // Optional process-wide callbacks of the editors (none installed by the program).
    static inline std::function<void(TEnergyPlant&)> OnPreSetData, OnPostSetData;

protected:
    void AssignTo(TPersistent& Dest) const override;
    void DefineProperties(TFiler& Filer) override;

private:
    // Stored-predicates.
    bool IsPrimoUltimoStored() const;
    bool IsSolarStored() const;
    bool IsRejectionStored() const;
    bool IsEEGStored() const;

    bool IsWindFarmStored() const;
    bool IsHeatPumpStored() const;
    bool IsElectrolyzerStored() const;
    bool IsHydroStoreStored() const;

public:
    // The older thermal store's values, kept in HeatStorageData.
    float GetStorageVolume() const { return FHeatStorageData->StorageVolume(); }
    void SetStorageVolume(float Value) { FHeatStorageData->SetStorageVolume(Value); }
    float GetTempDiff() const { return FHeatStorageData->GetTempTop() - FHeatStorageData->GetTempBottom(); }
    void SetTempDiff(float Value);
    float GetStorageUtilization() const { return FHeatStorageData->StorageUtilization(); }
    void SetStorageUtilization(float Value) { FHeatStorageData->SetStorageUtilization(Value); }

private:
    void MarkCalc() { SetCalcChanged(true); }
    // The parts kept with the sites and the markets (EnergyPlantParts.cpp).
    void InitializeConnectedMarkets();
    void InitializeHeatPumpUnits(const QString& TemperatureUnit);
    void AssignConnectedMarketsTo(TEnergyPlant& Dest) const;
    void AssignPartsTo(TEnergyPlant& Dest) const;
    // The heat pump's four temperature formulas (empty without a heat-pump part).
    QStringList HeatPumpFormulaTexts() const;
    // The wind farm's wind-speed series id (0 without a wind-farm part).
    uint32_t WindFarmTSID() const;
    // The parts follow a weather data set's new id and symbol.
    void HandleWeatherIdInParts(uint32_t OldID, uint32_t NewID, const QString& OldSym, const QString& NewSym);
    // The status of the part of the unit's kind (heat pump, electrolyser, solar);
    // stOk for the other kinds.
    TStatus PartStatus();
    // The wind-farm checks of the validation: the message of the first failure, or "".
    QString WindFarmStatusMessage() const;
    void ClearPartsCalculationData();
    void PartsChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT);
    void InitializePartsResultArrays(int32_t NMonth);
    bool ConnectedMarketsEmpty() const;
    void RefreshLoadChangeWarnings();
    // The wind farm's values for the scaling; false without a wind-farm part.
    bool WindFarmInputs(TWindFarmInputs& W) const;
    // The bidding-price formulas of the connected markets, in order.
    QStringList ConnectedMarketBiddingFormulas() const;
    void ReadTradeAr(TStream& S);
    void WriteTradeAr(TStream& S) const;
    bool FuelKnownById(uint32_t Id) const;
public:
    // Some curve of state 0 takes (gives) the energy type of that name.
    bool CanUseThisInputEnergyType(const QString& Name) const;
    bool CanUseThisOutputEnergyType(const QString& Name) const;

private:

    TAutoPrioType FAutoPrioType = aptCalc;
    QString FEnergyPlantName;
    TEnergyPlantType FEnergyPlantType = eptProdUnit;
    TSingleMat FNonOperHours{1, 1};
    double FPrimoStorage = 0, FUltimoStorage = 0;
    std::unique_ptr<THeatStorageData> FHeatStorageData;
    TStoreType FStorageType = stHydro;
    TOperStateColl FOperState;
    TDoubleAr FMFuelConsumption{1};
    TDoubleMat FMFuelConsumption2{1, 1};
    TDoubleAr FMFuelProduction{1};
    TDoubleMat FMFuelProduction2{1, 1};
    TDoubleAr FMHeatProduction{1}, FMProcHeatProduction{1};
    TDoubleMat FMElecProduction{1, 1}, FMElecConsumption{1, 1};
    TDoubleAr FMHeatConsumption{1}, FMProcHeatConsumption{1}, FMCoolingProduction{1}, FMCO2Prod{1}, FMCO2Consum{1};
    TDoubleMat FMOperTime{1, 1};
    TDoubleAr FMTurnOns{1}, FMStops{1}, FMLoadChanges{1}, FMFullLoadHours{1}, FMHeatBlowOff{1}, FMProcHeatBlowOff{1},
        FMCoolingBlowOff{1}, FMHeatBlowOffElecCons{1};
    TDoubleMat FMHeatBlowOffElecConsNew{1, 1}, FMProcHeatBlowOffElecCons{1, 1}, FMCoolingBlowOffElecCons{1, 1};
    TDoubleAr FMStorageInput{1}, FMStorageOutput{1}, FMFuelConsumptionPeak{1};
    TDoubleMat FMFuelConsumptionPeak2{1, 1};
    TDoubleAr FMFuelConsumptionCap{1};
    TDoubleMat FMFuelConsumptionCap2{1, 1}, FMFuelProductionPeak2{1, 1};
    TDoubleAr FMFuelProdCap{1};
    TDoubleMat FMFuelProdCap2{1, 1};
    TDoubleAr FMHeatProductionPeak{1}, FMHeatProductionCap{1}, FMProcHeatProductionPeak{1}, FMProcHeatProductionCap{1},
        FMHeatConsumptionPeak{1}, FMHeatConsumptionCap{1}, FMProcHeatConsumptionPeak{1}, FMProcHeatConsumptionCap{1},
        FMCoolingProductionPeak{1}, FMCoolingProductionCap{1};
    TDoubleMat FMElecProductionPeakP{1, 1};
    TDoubleAr FMElecProductionCap{1};
    TDoubleMat FMElecConsumptionPeakP{1, 1};
    TDoubleAr FMElecConsumptionCap{1};
    bool FFullPeriodCalculated = false;
    int32_t FStartUpPeriod = 0, FShutDownPeriod = 0;
    uint32_t FSiteID = 0;
    float FMinimumOperatingTime = 0;
    int32_t FMinimumNonOperatingTime = 0, FLoadChangeFrequency = 0;
    TTaxFormula FTaxFormula = afAE065formel;
    uint32_t FElectricityMarketID = 0;
    std::unique_ptr<TSolarUnitData> FSolarUnit;
    std::unique_ptr<TWindFarmData> FWindFarm;
    std::unique_ptr<THeatPumpData> FHeatPump;
    std::unique_ptr<TElectrolyzerData> FElectrolyzer;
    std::unique_ptr<THydroStorageData> FHydroStore;
    TConnectedMarketsColl FConnectedMarkets;
    bool FOperationInFixedPeriods = false, FMustRunUnit = false;
    uint32_t FMustRunUnitTSUID = 0;
    TTradeAr FTradeAr;
    uint32_t FTSHistElProd = 0, FTSHistHeatProd = 0;
    QStringList FTSHistMapList;
    bool FTradePriceIndep = false, FTradeMaxEffectCalc = true, FTradeDayAheadParticipate = true;
    uint32_t FEEGMarketID = 0;
    TEEGUmlageType FEEGUmlage = eegumFull;
    int32_t FEEGUmlagePriority = 0;
    TDoubleAr FMEEGNetUmlage{1}, FMEEGNetUmlage2018{1}, FMEEGFullUmlage{1}, FMEEGExport{1}, FMImport{1},
        FMUsedOwnProd{1}, FMEEGExport2018{1}, FMEEGCoveringOwnDemand{1}, FMEEGFullLoadHours{1},
        FMEEGFullLoadHoursWithSpotPriceRestriction{1};
    std::unique_ptr<TRejectionData> FRejectionData;
    bool FUseInBoilerSubstitutionKaloriMarkt = false;
    TDoubleAr FMEEGFullLoadHours2018{1};
    std::unique_ptr<THeatBlowOffData> FHeatBlowOffData;
    TPowerUnit FPowerUnit = pukW;
    TDoubleMat FMElecSale{1, 1}, FMElecPurchase{1, 1}, FMElecSalePeakP{1, 1}, FMElecPurchasePeakP{1, 1};
    TDoubleAr FMElDelivXPOPTimeS{1}, FMElReceiXPOPTimeS{1};
    TMarketProdColl FMarketProdMonthly;
    TDoubleAr FDumDAr{1};
    float FBlowOffCapacity = 0, FOwnElDemand = 0;
    TBlowOffStrategy FBlowOffStrategy = bosNone, FHeatBlowOffStrategy = bosNone, FProcHeatBlowOffStrategy = bosNone,
                     FCoolingBlowOffStrategy = bosNone;
    std::unique_ptr<TNonAvailableTimesData> FNonAvailableTimes;
    uint32_t FWindID = 0;
    double FWindAmountMWh = 0;
    TProductionVariation FWindProdVariation = pvSameProd;
    TLongintAr FPCTableCollumnWidth{1};
    TNonOperTimesColl FNonOperTimes;
    bool FOptiUsed = false;
    QString FOptiEnergyType;
    int32_t FOptiLifeTime = 0;
    double FOptiUpperValue = 0, FOptiSpecInvestmentPerUnit = 0, FOptiResultDelta = 0;

    std::vector<TYearSeries> FYearSeries = std::vector<TYearSeries>(kYearFamilyCount);
    QStringList FLocErrorListPowerCurves;

    friend struct TEnergyPlantKeys;

public:
    // --- the private-wire results the bridge's collation writes ---------------------------
    TDoubleAr& MEEGExport() { return FMEEGExport; }
    TDoubleAr& MImport() { return FMImport; }
    TDoubleAr& MUsedOwnProd() { return FMUsedOwnProd; }
    TDoubleAr& MEEGNetUmlage() { return FMEEGNetUmlage; }
    TDoubleAr& MEEGFullUmlage() { return FMEEGFullUmlage; }
    TDoubleAr& MEEGExport2018() { return FMEEGExport2018; }
    TDoubleAr& MEEGFullLoadHours() { return FMEEGFullLoadHours; }
    TDoubleAr& MEEGFullLoadHoursWithSpotPriceRestriction() { return FMEEGFullLoadHoursWithSpotPriceRestriction; }
};

// Refreshes the cached unit types and compiles an expression for every formula cell
// of the unit's power curves (fixed columns and the carriers each point can take or
// give); failing formulas are listed in Msg. FreeFirst drops existing expressions.
void UpdatePowerUnitsInPowercurves(TEnergyPlant& Unit, QString& Msg, bool FreeFirst);

// HighLowPrioValue of the units' calculation object: the fixed priority of a unit kind.
int32_t HighLowPrioValue(TAutoPrioType APrioType, TProductionUnitType AKind, int32_t AUnitNdx);

void RegisterEnergyPlantClasses();

}  // namespace kx
