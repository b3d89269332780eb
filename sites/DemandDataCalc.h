// The calculation-side object of the demands of one alternative (id 500): the list of
// its demand items in data-tree order, the collation of each demand's series per
// calculation year, the total demand series per carrier, year and site, value, energy,
// peak and extreme queries by carrier, demand, site and market, the monthly results the
// engine bridge writes, the demands as formula symbols and project-wide unique symbols.
//
// Demands are addressed by carrier (AFuelId, the carrier's unique id) and position Ndx
// among that carrier's demands in list order (-1: all of them). Sites are given as a
// site index (-1 all sites) or a site unique id (0 all sites), as each operation says.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "document/RootDataRegister.h"
#include "document/Setting.h"
#include "formula/KVCTimeValue.h"
#include "timeseries/ExtCondCalc.h"

namespace kx {

class TDemandData;
class TKVMain;
class TKXArtExpression;

struct TAccDataKey {
    uint32_t FuelId = 0;
    int32_t YearNdx = 0;
    int32_t SiteNdx = -1;
    friend bool operator==(const TAccDataKey&, const TAccDataKey&) = default;
};
inline size_t qHash(const TAccDataKey& K, size_t Seed = 0)
{
    return ::qHash(K.FuelId, Seed) ^ (::qHash(K.YearNdx, Seed) * 31u) ^ (::qHash(K.SiteNdx, Seed) * 1031u);
}

class TDemandCalc : public TRootBaseData {
public:
    TDemandCalc() : TRootBaseData(ridDemandCalc) {}
    ~TDemandCalc() override;

    // --- calculation-side object -----------------------------------------------------------
    // Some demand shows a time series, develops with an index or has an operational date.
    bool GetNeedsFullPeriodCalculation() const override;
    void Clear() override;
    // The type names of the built-in carriers that have demands, as DemandTypes.
    void FillMetaInformation() override;
    // The list becomes the TDemandData items of the alternative's demands node.
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;
    TKVMain* Owner();

    int32_t DataCountD() const { return int32_t(FData.size()); }
    void SetDataCountD(int32_t Value) { FDatacount = Value; }
    // Every demand covers the whole period (true without demands); writing sets every one.
    bool GetFullPeriodCalculated() const;
    void SetFullPeriodCalculated(bool Value);

    // --- lookups (nullptr, -1, 0 or "0" when nothing matches) -----------------------------------
    int32_t GetDemandCount(uint32_t AFuelId) const;
    TDemandData* GetData(uint32_t AFuelId, int32_t Ndx) const;
    int32_t GetDataCountD() const { return DataCountD(); }
    // The position must exist (EListError otherwise).
    TDemandData* GetDemandData(int32_t Ndx) const;
    TDemandData* DemandFromIndex(int32_t AIndex) const { return GetDemandData(AIndex); }
    TDemandData* DemandFromUID(uint32_t lUID) const;
    int32_t UIDToNdxDemandAbs(uint32_t UID) const;
    // Letter case ignored.
    TDemandData* GetDemandBySymbol(const QString& aSymbol) const;
    // Exact.
    TDemandData* GetDemandByTypeAndSymbol(uint32_t AFuelId, const QString& aSymbol) const;
    QString DemandName(uint32_t AFuelId, int32_t Ndx, int32_t SiteNdx) const;
    TDemandData* DemandDataBySiteNdx(uint32_t AFuelId, int32_t Ndx, int32_t SiteNdx) const;
    bool ShowAsTimeSeries(uint32_t AFuelId, int32_t Ndx) const;
    uint32_t DataNameToID(const QString& ADataName) const;
    QString IDtoDataName(uint32_t AId, uint32_t AFuelId) const;
    QString GetDemandSymbol(int32_t Ndx) const;
    bool SiteOK(int32_t I, int32_t SiteNdx, uint32_t AFuelId) const;
    int32_t GetDemandSiteCount(int32_t SiteNdx, uint32_t AFuelId) const;
    uint32_t GetElecMarketID() const;
    bool AnyDemandsDevelopingWithThisIndex(uint32_t ADevID) const;
    TDateTime FirstDemandDate() const;
    QString DemandUnitSt(TDemandType Dt, int32_t Ndx) const;
    QString DemandUnitCom(TDemandType Dt) const;

    // --- lists ---------------------------------------------------------------------------------------
    void DemandNames(uint32_t AFuelId, TObjectStringList& SL) const;
    void DemandNames(TObjectStringList& SL) const;
    void DemandNamesAllWithID(TObjectStringList& SL) const;
    void DemandSymbols(uint32_t AFuelId, TObjectStringList& SL) const;
    void DemandSymbols(TObjectStringList& SL) const;
    void DemandNamesWithSymbols(TObjectStringList& SL) const;
    void DemandSiteIDs(TObjectStringList& SL) const;

    // --- values (powers in the base power unit) ---------------------------------------------------
    double DemandInBasePU(uint32_t AFuelId, int32_t Ndx, TDateTime Time, uint32_t SiteID, uint32_t AMarketID) const;
    // DemandInBasePU(AFuelId, -1, Times[i], SiteID, 0) into Out[i] (as long as Times):
    // the same sums in the same order, the demands, their sites and the settings read once.
    void DemandsInBasePU(uint32_t AFuelId, uint32_t SiteID, std::span<const TDateTime> Times,
                         std::span<double> Out) const;
    // DemandInBasePU(AFuelId, Ndx, Times[i], 0, 0) into Out[i] (as long as Times): one
    // demand's value (Ndx >= 0) or, for -1, DemandsInBasePU without a site; the demand,
    // the settings and the year index (once a day) read once.
    void DemandInBasePUAt(uint32_t AFuelId, int32_t Ndx, std::span<const TDateTime> Times,
                          std::span<double> Out) const;
    double DemandProgInBasePU(uint32_t AFuelId, int32_t Ndx, TDateTime Time, uint32_t SiteID,
                              uint32_t AMarketID) const;
    double MaxDemandInBasePU(uint32_t AFuelId, int32_t Ndx, uint32_t SiteID, TDateTime StartTime,
                             TDateTime EndTime) const;
    double MinDemandInBasePU(uint32_t AFuelId, int32_t Ndx, uint32_t SiteID, TDateTime StartTime,
                             TDateTime EndTime) const;
    double _DemandPeak(uint32_t AFuelId, int32_t Ndx, TDateTime StartTime, TDateTime EndTime) const;
    double DemandInBaseEU(uint32_t AFuelId, int32_t Ndx, int32_t SiteNdx, TDateTime StartTime,
                          TDateTime EndTime) const;
    double DemandProgInBaseEU(uint32_t AFuelId, int32_t Ndx, int32_t SiteNdx, TDateTime StartTime,
                              TDateTime EndTime) const;
    double DemandPrioInBaseEU(uint32_t aFuelId, int32_t aDemNdx, int32_t aPriority, int32_t ASiteNdx,
                              TDateTime StartTime, TDateTime EndTime) const;
    void TotalDemandTimeSeries(uint32_t AFuelId, TDateTime StartTime, TDateTime EndTime, TTimeValue& TV,
                               uint32_t SiteID) const;
    // Records of (step length in hours, demand), largest demand first.
    void DurationCurve(uint32_t AFuelId, TDateTime StartTime, TDateTime EndTime, TTimeValueAr& DC,
                       uint32_t SiteID) const;
    void ChangeTimes(uint32_t AFuelId, TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const;

    // --- monthly results ------------------------------------------------------------------------------
    double GetMDemand(int32_t M, uint32_t AFuelId, int32_t Ndx, int32_t PrioPer, int32_t ASiteNdx) const;
    void SetMDemand(int32_t M, uint32_t AFuelId, int32_t Ndx, int32_t PrioPer, int32_t ASiteNdx, double Value);
    double GetMDemandPeak(int32_t M, uint32_t AFuelId, int32_t Ndx) const;
    void SetMDemandPeak(int32_t M, uint32_t AFuelId, int32_t Ndx, double Value);
    double GetADemand(int32_t Y, uint32_t AFuelId, int32_t Ndx, int32_t PrioPer, int32_t ASiteNdx);
    double GetADemandPeak(int32_t Y, uint32_t AFuelId, int32_t Ndx);
    void SetADemandPeak(int32_t, uint32_t, int32_t, double) {}
    void InitializeResultArrays(int32_t NMonth);
    void InitializeResultTimeSeries(int32_t AYears);
    // nullptr when AWNdx is out of range or the year has no series.
    TTimeValue* GetACalcDemandData(int32_t AYndx, int32_t AWNdx) const;
    void SetACalcDemandData(int32_t AYndx, int32_t AWNdx, std::unique_ptr<TTimeValue> Value);
    // The year's total of a carrier's demands on one site (-1 all sites); the totals of
    // the same demands (a single site's and all sites') are one series, read only.
    TTimeValue* GetACalcDemandSiteTimeSeries(uint32_t AFuelId, int32_t AYndx, int32_t ASiteNdx) const;

    // --- collation, formulas, symbols -----------------------------------------------------------------
    // -1 all demands, -2 all demands and the total series, 0 or more one demand.
    void CollateDemands(int32_t ADemNdx);
    // Each demand's name as a constant of its id and its symbol as a function of a time.
    void SetupFormulars2(TKXArtExpression& Expr2);
    // Prefix + 1, 2, ... (AUID 0) or Prefix, Prefix + 1, ... that no demand of any
    // alternative other than AUID uses; each alternative is current while it is asked.
    static QString CreateUniqueSymbol(const QString& Prefix, uint32_t AUID);

private:
    std::vector<TDemandData*> FData;
    QHash<TAccDataKey, std::shared_ptr<TTimeValue>> FAccDataTS;
    int32_t FDatacount = 0;
    std::atomic<TKVMain*> FOwner{nullptr};

    // The carrier's demands in list order.
    std::vector<TDemandData*> OfFuel(uint32_t AFuelId) const;
    int32_t MonthIndex(int32_t M) const;
    int32_t GroupCount(uint32_t AFuelId, const TDemandData& D) const;
    double MDemandOf(const TDemandData& D, int32_t M, uint32_t AFuelId, int32_t PrioPer) const;
    TExtCondCalc* OwnerExtCond();
    TExtCondCalc* OwnerExtCond() const { return const_cast<TDemandCalc*>(this)->OwnerExtCond(); }
    int32_t ExtendDays() const;
    int32_t SiteNdxOfDemand(const TDemandData& D) const;
    std::vector<double> DemandsAtExtremeTimes(uint32_t AFuelId, int32_t Ndx, uint32_t SiteID, TDateTime StartTime,
                                              TDateTime EndTime) const;
    // The demands that DemandInBasePU(AFuelId, -1, ..., SiteID, 0) adds, in list order.
    std::vector<const TDemandData*> SummedDemands(uint32_t AFuelId, uint32_t SiteID) const;
    // TV: their sum at StartTime, at each of CT and just before EndTime, as DemandInBasePU
    // adds it, with what stays the same from one time to the next looked up once.
    void SumDemandsAtTimes(const std::vector<const TDemandData*>& Demands, TDateTime StartTime, TDateTime EndTime,
                           const TDateTimeAr& CT, TTimeValue& TV) const;
};

// The current alternative's object, nullptr when none is registered.
TDemandCalc* GetDemandCalc();

}  // namespace kx
