// The electricity market data item (despite the class name: a market on which the
// plants buy and sell one energy carrier): its type and main kind, tariff elements
// with the periods in which each applies, spot-market settings, import and export
// capacities as formulas, CO2 factors of traded energy, dependencies on other markets,
// capacity-optimisation inputs, and the monthly results per tariff element.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "document/ConversionUnits.h"
#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "sites/EnergyTypeUnitData.h"
#include "sites/MarketTypes.h"
#include "timeseries/CycleGeneratorData.h"

namespace kx {

KX_ENUM(TMarketType, mtNone, mtNoneAuto, mtFlatRate, mtFlatRateAuto, mtFixedTariffsUserDef, mtFixedTariffsAuto,
        mtSpotMarketUserDef, mtSpotMarketAuto, mtFuelMarket)
KX_ENUM(TSpotDetail, sdNone, sdRough, sdDetailed, sdPerfect, sdTimeSeries)
KX_ENUM(TSpotMarketType, smtDayAhead, smtIntraday)
KX_ENUM(TMarketOrganization, moPayAsBid, moMarginalPrice)
KX_ENUM(TOptiDirectionType, etDirExport, etDirImport)

// Per month, per tariff element: the (time, value) of a peak.
using TTimeValueArofAr = std::vector<TTimeValueAr>;

inline bool IsFixedTariffMarket(TMarketType T)
{
    return T == mtFixedTariffsUserDef || T == mtFixedTariffsAuto;
}
inline bool IsSpotMarket(TMarketType T)
{
    return T == mtSpotMarketUserDef || T == mtSpotMarketAuto;
}

class TPriorityPeriods : public TEnergyTypeUnitData, public ISiteBasedData {
    KX_STREAMED_CLASS(TPriorityPeriods)
public:
    TPriorityPeriods();
    ~TPriorityPeriods() override;

    // --- inputs -------------------------------------------------------------------------
    const QString& Name() const { return FName; }
    void SetName(const QString& Value);
    TMarketType MarketType() const { return FMarketType; }
    void SetMarketType(TMarketType Value);
    TMainMarketType MainMarketType() const { return FMainMarketType; }
    void SetMainMarketType(TMainMarketType Value) { FMainMarketType = Value; }
    TSpotDetail SpotAutoType() const { return FSpotAutoType; }
    void SetSpotAutoType(TSpotDetail Value);
    const QStringList& PeriodNames() const { return FPeriodNames; }
    void SetPeriodNames(const QStringList& Value);
    const TPrioTypeColl& Periods() const { return FPeriods; }
    TPrioTypeColl& Periods() { return FPeriods; }
    void SetPeriods(const TPrioTypeColl& Value);
    uint32_t ExternID() const { return FExternID; }
    void SetExternID(uint32_t Value);
    uint32_t RegulationID() const { return FRegulationID; }
    void SetRegulationID(uint32_t Value);
    // The stored site when it is 0 or an existing site, else the first site of the
    // alternative (the stored id when there is none).
    uint32_t GetSiteID() const override;
    void SetSiteID(uint32_t Value) override;
    // The flag, and only while some dependency is listed.
    bool GetOperationDependencies() const;
    void SetOperationDependencies(bool Value);
    bool OperationDependenciesFlag() const { return FOperationDependencies; }
    TLongWordAr& ImportDependsOnMarkets() { return FImportDependsOnMarkets; }
    TLongWordAr& ExportDependsOnMarkets() { return FExportDependsOnMarkets; }
    const TLongWordAr& ImportDependsOnMarkets() const { return FImportDependsOnMarkets; }
    const TLongWordAr& ExportDependsOnMarkets() const { return FExportDependsOnMarkets; }
    bool PreventSimultaneousOperation() const { return FPreventSimultaneousOperation; }
    void SetPreventSimultaneousOperation(bool Value);
    const QString& muCO2Str() const { return FmuCO2Str; }
    void SetmuCO2Str(const QString& Value);
    const QString& euCO2perEnergyStr() const { return FeuCO2perEnergyStr; }
    void SeteuCO2perEnergyStr(const QString& Value);
    const QString& CO2ImportFactorEx() const { return FCO2ImportFactorEx; }
    void SetCO2ImportFactorEx(const QString& Value);
    const QString& CO2ExportFactorEx() const { return FCO2ExportFactorEx; }
    void SetCO2ExportFactorEx(const QString& Value);
    TDateTime GateClosure() const { return FGateClosure; }
    void SetGateClosure(TDateTime Value);
    bool IsMarketRestrictionsPresent() const { return FIsMarketRestrictionsPresent; }
    void SetIsMarketRestrictionsPresent(bool Value);
    TMarketOrganization MarketOrganization() const { return FMarketOrganization; }
    void SetMarketOrganization(TMarketOrganization Value);
    const QString& MaxExportCapacityEX() const { return FMaxExportCapacityEX; }
    void SetMaxExportCapacityEX(const QString& Value);
    const QString& MaxImportCapacityEX() const { return FMaxImportCapacityEX; }
    void SetMaxImportCapacityEX(const QString& Value);
    int32_t MinIntervalsInBlock() const { return FMinIntervalsInBlock; }
    void SetMinIntervalsInBlock(int32_t Value);
    const QString& puMaxExportCapacityAsStr() const { return FpuMaxExportCapacityAsStr; }
    void SetpuMaxExportCapacityAsStr(const QString& Value);
    const QString& puMaxImportCapacityAsStr() const { return FpuMaxImportCapacityAsStr; }
    void SetpuMaxImportCapacityAsStr(const QString& Value);
    TSpotMarketType SpotMarketType() const { return FSpotMarketType; }
    void SetSpotMarketType(TSpotMarketType Value);
    TDateTime TimeIntervalOfMarket = 0;  // not stored
    int32_t TimeIntervalOfMarketMinutes() const { return FTimeIntervalOfMarketMinutes; }
    void SetTimeIntervalOfMarketMinutes(int32_t Value);
    uint32_t ElSpotPrognosisID() const { return FElSpotPrognosisID; }
    void SetElSpotPrognosisID(uint32_t Value);
    bool ShowCO2Factor() const { return FShowCO2Factor; }
    void SetShowCO2Factor(bool Value);
    const TDoubleAr& PeriodLevels() const { return FPeriodLevels; }

    // Read from older files, never written.
    bool AdvancedSpot = false;
    int32_t AdvSpotPeakPercentage = 0, AdvSpotIntervalsRough = 0, AdvSpotIntervalsDetailed = 0;
    bool SplitIntoYears = false, ExternDependent = false;
    int32_t LibImportVersion = 0;
    QString TimeSeriesSymbol;
    TTimeValue FilteredValues;

    // Capacity optimisation.
    bool OptiUsed = false;
    int32_t OptiLifeTime = 0;
    double OptiUpperValue = 0, OptiSpecInvestmentPerUnit = 0;
    TOptiDirectionType OptiCapacityDir = etDirExport;
    double OptiResultDelta = 0;
    bool FullPeriodCalculated = false;
    // Working array of the markets' calculation container: per production unit and tariff
    // element (unit x elements + element), the payment of each net-production-cost item.
    std::vector<std::vector<double>> NPCArray;

    // --- tariff elements --------------------------------------------------------------------
    int32_t PeriodNamesCount() const { return int32_t(FPeriodNames.size()); }
    // The groups results are kept in: one per tariff element, and one for a market
    // without elements (a spot market needs none), so its exchange has a place.
    int32_t ResultGroupCount() const { return PeriodNamesCount() > 1 ? PeriodNamesCount() : 1; }
    // Empty for an index out of range.
    QString GetPeriodName(int32_t Ndx) const;
    // Appends empty names up to Ndx; a differing name is stored (CalcChanged).
    void SetPeriodName(int32_t Ndx, const QString& Value);
    // -1 for an index out of range.
    double GetPeriodLevel(int32_t Ndx) const;
    // Ndx must exist (else ERangeError).
    void SetPeriodlevel(int32_t Ndx, double Value);
    // The tariff element index in force over [StartTime, EndTime] (times in days): the
    // last element everywhere, each lower element over its periods (a lower index wins
    // where periods overlap); one point (StartTime, 0) with fewer than two elements.
    void UpdateInternal(TDateTime StartTime, TDateTime EndTime);
    const TTimeValue& PriorityGroupNdxTV() const { return FPriorityGroupNdxTV; }
    TTimeValue& PriorityGroupNdxTV() { return FPriorityGroupNdxTV; }
    // Some time of day in the array lies 1e-4 days or more from every calculation step.
    bool PriorityWarning(const TDateTimeAr& APeriodDTAr) const;

    // --- carrier, names, units --------------------------------------------------------------
    // The carrier's name, or that of the built-in electricity carrier without one.
    QString getEnergyTypeName() const;
    QString getExportName() const;
    QString getImportName() const;
    TConvType muCO2() const { return KXConvType(FmuCO2Str); }
    TConvType puMaxExportCapacity() const { return KXConvType(FpuMaxExportCapacityAsStr); }
    TConvType puMaxImportCapacity() const { return KXConvType(FpuMaxImportCapacityAsStr); }
    // PrognosisID of the series at that index of the external conditions (0 when none).
    uint32_t GetPrognosisID(int32_t AWeatherNdx) const;
    // An electricity demand is bound to the market, or two different units trade on it,
    // one producing and one consuming electricity.
    bool IsPrivateWireMarket() const;

    // --- CO2 factors per calculation year ------------------------------------------------
    // What one direction's series were last filled with where the factor is a plain
    // number (one value at every step): a fill of the same value on the same steps finds
    // them as it left them (each year's series, its count and its last time) and keeps them.
    // None recorded: no year filled (Filled holds one entry per year).
    struct TCO2Fill {
        double Value = 0;
        TDateTime First = 0;
        int32_t Months = 0, StepMinutes = 0;
        struct TYear {
            const TTimeValue* Series = nullptr;
            int32_t Count = 0;
            TDateTime Last = 0;
        };
        std::vector<TYear> Filled;
    };
    TCO2Fill& CO2Fill(bool Import) { return Import ? FCO2ImportFill : FCO2ExportFill; }
    void InitializeResultTimeSeries(int32_t NMonth);
    int32_t CO2YearCount() const { return int32_t(FACO2ImportTV.size()); }
    // nullptr out of range.
    TTimeValue* GetACO2ImportTV(int32_t AYndx) const;
    TTimeValue* GetACO2ExportTV(int32_t AYndx) const;
    // The market owns the series; a year out of range raises ERangeError.
    void SetACO2ImportTV(int32_t AYndx, std::unique_ptr<TTimeValue> Value);
    void SetACO2ExportTV(int32_t AYndx, std::unique_ptr<TTimeValue> Value);
    // 1 before 1 (no date); else the value of the year's series (0 without one).
    double GetCO2ImportValue(TDateTime DT) const;
    double GetCO2ExportValue(TDateTime DT) const;
    // GetCO2ImportValue (Import) or GetCO2ExportValue at each of Times into Out (as long as
    // Times): the same values, the year index asked once a day.
    void CO2ValuesAt(bool Import, std::span<const TDateTime> Times, std::span<double> Out) const;

    // --- results ------------------------------------------------------------------------------
    // Every matrix NMonth x ResultGroupCount, every vector NMonth entries, all zero; the
    // peaks NMonth (import) and NMonth + 1 (export) entries of ResultGroupCount records.
    void InitializeResultArrays(int32_t NMonth);
    TDoubleMat& MElecPurchase() { return FMElecPurchase; }
    TDoubleMat& MElecPurchasePeak() { return FMElecPurchasePeak; }
    TDoubleMat& MElecSale() { return FMElecSale; }
    TDoubleMat& MElecSalePeak() { return FMElecSalePeak; }
    TDoubleMat& MElecDownWardRegulation() { return FMElecDownWardRegulation; }
    TDoubleMat& MElecUpwardRegulation() { return FMElecUpwardRegulation; }
    TDoubleMat& MElecPurchaseLong() { return FMElecPurchaseLong; }
    TDoubleMat& MElecPurchaseShort() { return FMElecPurchaseShort; }
    TDoubleMat& MElecSaleTraded() { return FMElecSaleTraded; }
    TDoubleMat& MElecPurchaseTraded() { return FMElecPurchaseTraded; }
    TDoubleMat& MElecSaleLong() { return FMElecSaleLong; }
    TDoubleMat& MElecSaleShort() { return FMElecSaleShort; }
    TDoubleAr& MElDelivXPOPTimeS() { return FMElDelivXPOPTimeS; }
    TDoubleAr& MElReceiXPOPTimeS() { return FMElReceiXPOPTimeS; }
    TDoubleAr& MElSoldXSpotTimeS() { return FMElSoldXSpotTimeS; }
    TDoubleAr& MElPurchasedXSpotTimeS() { return FMElPurchasedXSpotTimeS; }
    TDoubleAr& MCO2Imported() { return FMCO2Imported; }
    TDoubleAr& MCO2Exported() { return FMCO2Exported; }
    TDoubleAr& MEEGElecStorage() { return FMEEGElecStorage; }
    const TTimeValueArofAr& MImportPeak() const { return FMImportPeak; }
    const TTimeValueArofAr& MExportPeak() const { return FMExportPeak; }
    // One record at a time for the markets' calculation container, like the matrices.
    TTimeValueArofAr& MImportPeak() { return FMImportPeak; }
    TTimeValueArofAr& MExportPeak() { return FMExportPeak; }
    void SetMImportPeak(const TTimeValueArofAr& Value);
    void SetMExportPeak(const TTimeValueArofAr& Value);

    // --- optimisation ---------------------------------------------------------------------
    double optifactor() const { return OptiUpperValue / 2; }
    double optiAnnuitizedSpecInvestCost() const;
    double optiAnnuitizedInvestCost() const { return OptiUpperValue * optiAnnuitizedSpecInvestCost(); }
    // The optimiser window's last capacity (not stored).
    double OptiCalculated() const { return FOptiCalculated; }
    void SetOptiCalculated(double V) { FOptiCalculated = V; }
    // The largest capacity over the calculation (a plain number is itself).
    double OptiGetMaxExportValue() const;
    double OptiGetMaxImportValue() const;
    // The formula compiles with the economy's and external conditions' symbols.
    static bool FormularOK(const QString& Astr, bool Silent);
    void GenerateMarketPrognosisTS() {}
    void PeriodsToPeriodList() {}

    // --- item hooks ---------------------------------------------------------------------------
    TStatus GetStatus() override;
    // A fixed tariff whose period table names every element leaves hours of the week
    // uncovered: the first such span as a warning's text; empty otherwise.
    QString TariffGap() const;
    void Initialize(int32_t DType) override;
    void HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                   const QString& newSymbol) override;
    bool IsVisible() const override { return true; }
    bool IsCopyRestricted() const override;
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    double MaxCapacityValue(const QString& Formula) const;
    static double CO2ValueAt(const std::vector<std::unique_ptr<TTimeValue>>& Years, TDateTime DT);

    QString FName;
    TMarketType FMarketType = mtFixedTariffsAuto;
    TMainMarketType FMainMarketType = mmtWholesale;
    TSpotDetail FSpotAutoType = sdNone;
    QStringList FPeriodNames;
    TPrioTypeColl FPeriods;
    uint32_t FExternID = 0, FRegulationID = 0, FSiteID = 0;
    bool FOperationDependencies = false;
    TLongWordAr FImportDependsOnMarkets{1}, FExportDependsOnMarkets{1};
    bool FPreventSimultaneousOperation = false;
    TDoubleMat FMElecPurchase{1, 1}, FMElecPurchasePeak{1, 1}, FMElecSale{1, 1}, FMElecSalePeak{1, 1};
    TDoubleAr FMElDelivXPOPTimeS{1}, FMElReceiXPOPTimeS{1};
    QString FmuCO2Str, FeuCO2perEnergyStr;
    QString FCO2ImportFactorEx, FCO2ExportFactorEx;
    TDateTime FGateClosure = 0.5;
    bool FIsMarketRestrictionsPresent = false;
    TMarketOrganization FMarketOrganization = moPayAsBid;
    QString FMaxExportCapacityEX, FMaxImportCapacityEX;
    TDoubleMat FMElecDownWardRegulation{1, 1};
    TDoubleAr FMElSoldXSpotTimeS{1};
    TDoubleMat FMElecPurchaseLong{1, 1}, FMElecPurchaseShort{1, 1}, FMElecSaleTraded{1, 1},
        FMElecPurchaseTraded{1, 1}, FMElecSaleLong{1, 1}, FMElecSaleShort{1, 1};
    TDoubleAr FMElPurchasedXSpotTimeS{1};
    int32_t FMinIntervalsInBlock = 0;
    TDoubleMat FMElecUpwardRegulation{1, 1};
    TDoubleAr FMCO2Imported{1}, FMCO2Exported{1};
    TTimeValueArofAr FMImportPeak, FMExportPeak;
    TDoubleAr FMEEGElecStorage{1};
    QString FpuMaxExportCapacityAsStr, FpuMaxImportCapacityAsStr;
    TSpotMarketType FSpotMarketType = smtDayAhead;
    int32_t FTimeIntervalOfMarketMinutes = 0;
    uint32_t FElSpotPrognosisID = 0;
    TDoubleAr FPeriodLevels{1};
    bool FShowCO2Factor = false;

    std::vector<bool> FPrintPeriodNames;
    TTimeValue FPriorityGroupNdxTV;
    std::vector<std::unique_ptr<TTimeValue>> FACO2ImportTV, FACO2ExportTV;
    TCO2Fill FCO2ImportFill, FCO2ExportFill;
    double FOptiCalculated = 0;
};

// The diagram's caption of a market type; Text stays as it was for the other types.
void MarketTypeCaption(QString& Text, TMarketType MarketType);

}  // namespace kx
