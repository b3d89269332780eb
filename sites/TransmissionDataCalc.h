// The calculation-side object of the transmissions of one alternative (id 375): the
// lines in data-tree order with lookups by position, unique id, carrier and site; the
// capacity and loss of a line at a time (plain, in MW, or under the hydraulic
// constraints of a district-heating pipe) and as series; monthly and annual results per
// line, direction, carrier and between sites; ground-temperature series; formula
// symbols; the meta information; and moving lines in and out of use with their carrier.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/RootDataRegister.h"
#include "formula/KVCTimeValue.h"
#include "formula/KVCUtils.h"
#include "sites/TransmissionData.h"

namespace kx {

class TKXArtExpression;
struct TObjectStringList;

class TTransmissionCalc : public TRootBaseData {
public:
    TTransmissionCalc() : TRootBaseData(ridTransmissionCalc) {}

    void Clear() override;
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;
    // OptimizeModule when a line of any alternative is optimised; the kinds
    // ("Heat transmission", ...) in first-seen order as TransmissionTypes.
    void FillMetaInformation() override;
    // A line with an operational period needs the whole period calculated, as demands,
    // storages and units with one do.
    bool GetNeedsFullPeriodCalculation() const override;

    // --- lookups -------------------------------------------------------------------------------
    int32_t GetDataCount() const { return int32_t(FData.size()); }
    // "Illegal index in transmission" outside the list.
    TTransmissionData* GetData(int32_t Ndx) const;
    uint32_t GetFuelID(int32_t Ndx) const { return GetData(Ndx)->FuelId(); }
    TTransmissionData* UIDToData(uint32_t UID) const;
    int32_t UIDToNdx(uint32_t UID) const;
    // "Illegal data in transmission" when not listed.
    int32_t NdxFromData(const TTransmissionData* lData) const;
    int32_t NdxFromDataName(const TTransmissionData* lData) const;
    TTransmissionData* GetDataByFuel(int32_t Ndx, uint32_t aFuelId) const;
    TTransmissionData* GetDataBySite(int32_t Ndx, uint32_t SiteId) const;
    TTransmissionData* GetDataByTypeAndSites(uint32_t aFuelId, uint32_t aFromUID, uint32_t aToUID,
                                             const TTransmissionData* aExclude) const;
    bool IsDataOfTypeBetweenSites(uint32_t aFuelId, uint32_t aFromUID, uint32_t aToUID,
                                  const TTransmissionData* aExclude) const
    {
        return GetDataByTypeAndSites(aFuelId, aFromUID, aToUID, aExclude) != nullptr;
    }
    TTransmissionData* GetTransmissionBetweenSites(uint32_t aFromSite, uint32_t aToSite) const;
    int32_t GetDataCountByType(uint32_t aFuelId) const;
    int32_t GetDataCountBySite(uint32_t SiteID) const;
    int32_t GetDataCountByTypeAndSite(uint32_t aFuelId, uint32_t aSiteID) const;
    int32_t GetDataCountByTransType(TTransType aTransType) const;
    // A pair of different sites without a line of the carrier; the out-values keep the
    // last pair tried when there is none.
    bool GetNextPossibleTransmission(uint32_t aFuelId, uint32_t& aSiteA, uint32_t& aSiteB) const;
    void TransmissionNames(uint32_t aFuelId, TObjectStringList& SL) const;
    bool AnyTransmissionsWithLoss() const;
    bool IncludeTransmissionConstraints() const;
    // False when a unit has a power series; else true unless a unit's input/output
    // power series or a storage's inlet/outlet series is present (see the hooks).
    bool NeedCalculation() const;
    bool PopulateAGroundTemperaturesPossible() const;

    // --- values of a line at a time -------------------------------------------------------------
    double Capacity(TTransmissionData& AData, TDateTime Time, TKXArtExpression* AArtExpr, bool AExcludeNonOper,
                    bool AConvert);
    double Loss(TTransmissionData& AData, TDateTime Time, TKXArtExpression* AArtExpr, bool AExcludeNonOper);
    // The net capacity of a pipe: the largest velocity whose pressure gradient does not
    // exceed the limit (searched downwards in steps of 0.01 m/s, not below 0), less the
    // heat loss (half of it with both directions), in the carrier's power unit. A
    // diameter of 0 or no admissible velocity above 0 give 0 with a warning in the
    // calculation log.
    double CapacityWithTransmissionConstraints(TTransmissionData& AData, TDateTime Time, TKXArtExpression* AArtExpr,
                                               bool AExcludeNonOper, bool AConvert = true);
    double LossWithTransmissionConstraints(TTransmissionData& AData, TDateTime Time, TKXArtExpression* AArtExpr,
                                           bool AExcludeNonOper, bool AConvert = true);
    double CapacityMW(int32_t Ndx, TDateTime Time, TKXArtExpression* AArtExpr);
    double CapacityExNonIOperMW(int32_t Ndx, TDateTime DT, TKXArtExpression* AArtExpr);
    double LossMW(int32_t Ndx, TDateTime Time, TKXArtExpression* AArtExpr);
    double LossExNonIOperMW(int32_t Ndx, TDateTime DT, TKXArtExpression* AArtExpr);
    void CapacityTimeSeries(TTransmissionData& AData, TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV,
                            bool AExcludeNonOper, bool AConvert);
    void LossTimeSeries(TTransmissionData& AData, TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV,
                        bool AExcludeNonOper, bool AConvert);
    // The same by position (GetData(Ndx)).
    double Capacity(int32_t Ndx, TDateTime Time, TKXArtExpression* AArtExpr, bool AExcludeNonOper, bool AConvert)
    {
        return Capacity(*GetData(Ndx), Time, AArtExpr, AExcludeNonOper, AConvert);
    }
    double Loss(int32_t Ndx, TDateTime Time, TKXArtExpression* AArtExpr, bool AExcludeNonOper)
    {
        return Loss(*GetData(Ndx), Time, AArtExpr, AExcludeNonOper);
    }
    double CapacityWithTransmissionConstraints(int32_t Ndx, TDateTime Time, TKXArtExpression* AArtExpr,
                                               bool AExcludeNonOper, bool AConvert = true)
    {
        return CapacityWithTransmissionConstraints(*GetData(Ndx), Time, AArtExpr, AExcludeNonOper, AConvert);
    }
    double LossWithTransmissionConstraints(int32_t Ndx, TDateTime Time, TKXArtExpression* AArtExpr,
                                           bool AExcludeNonOper, bool AConvert = true)
    {
        return LossWithTransmissionConstraints(*GetData(Ndx), Time, AArtExpr, AExcludeNonOper, AConvert);
    }
    void CapacityTimeSeries(int32_t Ndx, TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV,
                            bool AExcludeNonOper, bool AConvert)
    {
        CapacityTimeSeries(*GetData(Ndx), lStartTime, lEndTime, TV, AExcludeNonOper, AConvert);
    }
    void LossTimeSeries(int32_t Ndx, TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV, bool AExcludeNonOper,
                        bool AConvert)
    {
        LossTimeSeries(*GetData(Ndx), lStartTime, lEndTime, TV, AExcludeNonOper, AConvert);
    }
    double CpTemp(double aTemp) const { return TransWaterCp(aTemp); }
    double roTemp(double aTemp) const { return TransWaterDensity(aTemp); }
    void InitPctCpSpecHeatArs();
    // The smallest whole diameter (settings unit) whose net capacity at the calculation
    // start reaches FOptiCapCalculated; 0 when the capacity is 0 or cannot be reached
    // within kMaxDiameterSearch steps (reported as "not reachable" in the log).
    double HydraulicCapacityToDiameter(TTransmissionData& AData);
    static constexpr int32_t kMaxDiameterSearch = 10000;

    double pctValuesAr[11] = {}, cpValuesAr[11] = {}, roValuesAr[11] = {};

    // --- results (Ndx -1: all lines of the carrier) -----------------------------------------------
    double GetMLossAB(int32_t M, int32_t Ndx, uint32_t aFuelId) const;
    double GetMLossBA(int32_t M, int32_t Ndx, uint32_t aFuelId) const;
    double GetMTransmittedAB(int32_t M, int32_t Ndx, uint32_t aFuelId) const;
    double GetMTransmittedBA(int32_t M, int32_t Ndx, uint32_t aFuelId) const;
    double GetMMaxTransmitted(int32_t M, int32_t Ndx, uint32_t aFuelId) const;
    double GetMMaxTransmittedAB(int32_t M, int32_t Ndx) const;
    double GetMMaxTransmittedBA(int32_t M, int32_t Ndx) const;
    void SetMLossAB(int32_t M, int32_t Ndx, uint32_t aFuelId, double Value);
    void SetMLossBA(int32_t M, int32_t Ndx, uint32_t aFuelId, double Value);
    void SetMTransmittedAB(int32_t M, int32_t Ndx, uint32_t aFuelId, double Value);
    void SetMTransmittedBA(int32_t M, int32_t Ndx, uint32_t aFuelId, double Value);
    double GetALossAB(int32_t Y, int32_t Ndx, uint32_t aFuelId);
    double GetALossBA(int32_t Y, int32_t Ndx, uint32_t aFuelId);
    double GetATransmittedAB(int32_t Y, int32_t Ndx, uint32_t aFuelId);
    double GetATransmittedBA(int32_t Y, int32_t Ndx, uint32_t aFuelId);
    double GetAMaxTransmitted(int32_t Y, int32_t Ndx, uint32_t aFuelId);
    double GetAMaxTransmittedAB(int32_t Y, int32_t Ndx);
    double GetAMaxTransmittedBA(int32_t Y, int32_t Ndx);
    // Site id 0 stands for any site; the month index is used unchanged.
    double GetMTransmitted(int32_t M, uint32_t FromUID, uint32_t ToUID, uint32_t aFuelId) const;
    double GetMLoss(int32_t M, uint32_t FromUID, uint32_t ToUID, uint32_t aFuelId) const;
    double GetATransmitted(int32_t Y, uint32_t FromUID, uint32_t ToUID, uint32_t aFuelId);
    double GetALoss(int32_t Y, uint32_t FromUID, uint32_t ToUID, uint32_t aFuelId);
    double GetATransmittedFromSite(int32_t Y, int32_t SiteNdx, uint32_t aFuelId);
    double GetATransmittedToSite(int32_t Y, int32_t SiteNdx, uint32_t aFuelId);
    bool GetFullPeriodCalculated() const;
    void SetFullPeriodCalculated(bool Value);
    // The per-year series of the line at Ndx (the item owns what the setters hand in).
    TTimeValue* GetALossABTimeSeries(int32_t Y, int32_t Ndx) const { return GetData(Ndx)->GetALossTimeSeriesAB(Y); }
    TTimeValue* GetALossBATimeSeries(int32_t Y, int32_t Ndx) const { return GetData(Ndx)->GetALossTimeSeriesBA(Y); }
    TTimeValue* GetATransmittedABTimeSeries(int32_t Y, int32_t Ndx) const
    {
        return GetData(Ndx)->GetATransmittedTimeSeriesAB(Y);
    }
    TTimeValue* GetATransmittedBATimeSeries(int32_t Y, int32_t Ndx) const
    {
        return GetData(Ndx)->GetATransmittedTimeSeriesBA(Y);
    }
    TTimeValue* GetATransmissionWorkOfPumpsTimeSeries(int32_t Y, int32_t Ndx) const
    {
        return GetData(Ndx)->GetAWorkOfPumpsTimeSeries(Y);
    }
    TTimeValue* GetAPressureGradientTimeSeries(int32_t Y, int32_t Ndx) const
    {
        return GetData(Ndx)->GetAPressureGradientTimeSeries(Y);
    }
    TTimeValue* GetAPressureDifferenceTimeSeries(int32_t Y, int32_t Ndx) const
    {
        return GetData(Ndx)->GetAPressureDifferenceTimeSeries(Y);
    }
    void SetALossABTimeSeries(int32_t Y, int32_t Ndx, std::unique_ptr<TTimeValue> V)
    {
        GetData(Ndx)->SetALossTimeSeriesAB(Y, std::move(V));
    }
    void SetALossBATimeSeries(int32_t Y, int32_t Ndx, std::unique_ptr<TTimeValue> V)
    {
        GetData(Ndx)->SetALossTimeSeriesBA(Y, std::move(V));
    }
    void SetATransmittedABTimeSeries(int32_t Y, int32_t Ndx, std::unique_ptr<TTimeValue> V)
    {
        GetData(Ndx)->SetATransmittedTimeSeriesAB(Y, std::move(V));
    }
    void SetATransmittedBATimeSeries(int32_t Y, int32_t Ndx, std::unique_ptr<TTimeValue> V)
    {
        GetData(Ndx)->SetATransmittedTimeSeriesBA(Y, std::move(V));
    }
    void SetATransmissionWorkOfPumpsTimeSeries(int32_t Y, int32_t Ndx, std::unique_ptr<TTimeValue> V)
    {
        GetData(Ndx)->SetAWorkOfPumpsTimeSeries(Y, std::move(V));
    }
    void SetAPressureGradientTimeSeries(int32_t Y, int32_t Ndx, std::unique_ptr<TTimeValue> V)
    {
        GetData(Ndx)->SetAPressureGradientTimeSeries(Y, std::move(V));
    }
    void SetAPressureDifferenceTimeSeries(int32_t Y, int32_t Ndx, std::unique_ptr<TTimeValue> V)
    {
        GetData(Ndx)->SetAPressureDifferenceTimeSeries(Y, std::move(V));
    }
    void InitializeResultArrays(int32_t NMonth);

    // --- formula support ------------------------------------------------------------------------
    // Each heat line's name (trimmed, capitals) as a constant of its id, except the
    // expression's ExceptID; a refused name becomes the line's NameOrSymbolError.
    void SetUpFunctionsToEconomy(TKXArtExpression& AArtFormula) const;

    // --- ground temperatures --------------------------------------------------------------------
    // Per year slot: one point of GroundTemp at the year's start, or the formula at each
    // calculation step (0 where it cannot be evaluated). TD nullptr: every line.
    void PopulateAGroundTemperatures(TTransmissionData* TD = nullptr);

    // --- moving with the carrier ------------------------------------------------------------------
    void MoveTransmissionsWithEnergyType(uint32_t AFuelId, bool IntoUse);

private:
    std::vector<TTransmissionData*> FData;
    int32_t MonthIndex(int32_t M) const;
    int32_t YearFirstMonth(int32_t Y) const;
    double MonthlyRead(int32_t M, int32_t Ndx, uint32_t aFuelId, const TDoubleAr& (TTransmissionData::*Arr)() const,
                       bool Max) const;
    void MonthlyWrite(int32_t M, int32_t Ndx, double Value, TDoubleAr& (TTransmissionData::*Arr)());
    template <class F>
    double OverYear(int32_t Y, F&& Monthly, bool Max);
};

// The current alternative's object, nullptr when none is registered.
TTransmissionCalc* GetTransmissionCalc();

}  // namespace kx
