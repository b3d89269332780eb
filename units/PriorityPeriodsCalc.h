// The calculation-side object of an alternative's markets (id 690): it refers to the
// market items of the data tree in tree order and answers every question about them
// (counts, names, ids, tariff elements, dependencies, formula symbols), reads and
// writes their monthly results and owns the result series per year, computes the net
// production costs per tariff element with their price lines, and turns the markets'
// CO2 factor formulas into series per calculation step.
//
// Indexes: an index within a main kind (Ndx, AMarketNdx, AMarketIdx, AIndex) counts the
// markets of that kind alone in tree order; every result getter and setter and every
// series takes the index among the wholesale markets, so a market of another kind
// standing first never shifts them. Only UniqueId takes a position in the whole list.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "document/ConversionUnits.h"
#include "document/RootDataRegister.h"
#include "formula/KVCTimeValue.h"
#include "formula/KXArtExpression.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"

namespace kx {

class TKVMain;
class TEnergyPlant;

// Which refusal of a new market AddMarketRestrictionDialog reports.
enum TMarketRestriction : uint8_t { msgMarketModuleSelectedRestriction, msgNoMoreEnergyTypes };

// What the container asks of the economy and of the windows, which this library may
// not link. The owners install the members when they register; an empty member answers
// as described.
struct TMarketsCalcServices {
    // Gives the expressions of net-production-cost payment item Ndx their symbols and
    // compiles them: the price formula into Price (when the item prices by formula; the
    // item becomes Price's DataObj) and the amount formula into Amount. Empty: nothing
    // is compiled (the expressions evaluate nothing).
    std::function<void(int32_t Ndx, TKXArtExpression& Price, TKXArtExpression& Amount)> PrepareNPCPayment;
    // Shows a message in a window: an information dialog with an OK button when
    // Information is set, else a message box. Empty: nothing is shown.
    std::function<void(const QString& Text, bool Information)> ShowMessage;
};

TMarketsCalcServices& MarketsCalcServices();

class TPriorityPeriodsCalc : public TRootBaseData, public IMarketsCalc {
public:
    // One series per market, priority level and year (or market and year); nullptr
    // until its writer hands one over.
    using TSeriesPtr = std::unique_ptr<TTimeValue>;
    using TSeriesByYear = std::vector<TSeriesPtr>;
    using TSeries2 = std::vector<TSeriesByYear>;               // [market][year]
    using TSeries3 = std::vector<std::vector<TSeriesByYear>>;  // [market][level][year]

    TPriorityPeriodsCalc();
    ~TPriorityPeriodsCalc() override;

    // --- base -----------------------------------------------------------------------------
    // Frees the result series and empties the market list.
    void Clear() override;
    // Rebuilds the market list from the owner alternative's markets node; with a window
    // (both times set) fills the CO2 series (unless they are kept) and rebuilds every
    // wholesale market's tariff index series over the whole calculation.
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;
    // While set, a refresh with a window leaves the CO2 series as they are (a later
    // window of the run whose first window filled them).
    void SetKeepCO2Series(bool Value) { FKeepCO2Series = Value; }
    // The first wholesale market is of an automatic type.
    bool GetNeedsFullPeriodCalculation() const override;

    // --- counts and market access -----------------------------------------------------------
    int32_t GetMarketCount(TMainMarketType mt) const override;
    TPriorityPeriods* GetData(TMainMarketType mt, int32_t Ndx) const override;
    int32_t GetDataCountD() const override { return int32_t(FData.size()); }
    int32_t DataCountD() const { return GetDataCountD(); }
    TPriorityPeriods& DummyMarketData() const { return *FDummyMarketData; }
    bool MoreMarkets() const;
    int32_t OtherMarketsCount() const;
    bool IsMarketTypeFound(TMarketType AmarketType) const;
    // mtNone when no wholesale market has the id.
    TMarketType MarketType(uint32_t AId) const;
    // The wholesale market must exist (else ERangeError).
    TPrioTypeColl& Periods(int32_t AMarketNdx) const;
    TTimeValue* GetSpotTimeSeriesNdxByMarkedID(int32_t) const { return nullptr; }

    // --- names, unique ids and indexes --------------------------------------------------------
    // The wholesale market must exist (else ERangeError).
    QString MarketName(int32_t AMarketNdx) const;
    // Appends each wholesale market's name, and its unique id to Ids.
    void MarketNames(QStringList& SL, std::vector<uint32_t>& Ids) const;
    void ElectricityMarketNames(QStringList& SL, TMainMarketType mt) const;
    // Names match trimmed of blanks and without regard to case; the first match wins.
    TPriorityPeriods* DataNameToData(const QString& ADataName) const;
    // -1 when none.
    double DataNameToUid(const QString& ADataName) const;
    TPriorityPeriods* UidToData(uint32_t AId) const override;
    // "-1" when none.
    QString UidToDataName(uint32_t AId) const;
    QString UidToEnergyType(uint32_t AId) const override;
    int32_t UidToIndex(uint32_t AId) const override;
    int32_t UidToIndex(uint32_t AId, TMainMarketType AMainMarketType) const;
    // ExternID of the wholesale market; -1 when none.
    double UidToElecPriceTSID(uint32_t AId) const;
    uint32_t IndexToUId(int32_t ANdx) const override;
    // 0 out of range.
    uint32_t UniqueIdByMainMarket(TMainMarketType mt, int32_t AIndex) const;
    // By position in the whole list; 0 out of range.
    uint32_t UniqueId(int32_t AIndex) const;
    // ExternID of the first wholesale spot market; 0 when none.
    uint32_t ExternID() const;

    // --- energy carriers ------------------------------------------------------------------
    int32_t MarketFuelCount(uint32_t AFuelID) const;
    // The Ndx-th market of the carrier (any main kind); nullptr when none.
    TPriorityPeriods* FuelMarketData(uint32_t AFuelID, int32_t Ndx) const;
    bool MultipleMarketsWithSameFuel() const;
    bool AllowNewMarketWithFuel(uint32_t) const { return true; }
    void UpdateSiteForMarketsWithFuel(uint32_t aFuelId, bool IsFuelRestricted) override;

    // --- priority groups (tariff elements) --------------------------------------------------
    int32_t PriorityGroupCount(int32_t AMarketIdx) const override;
    int32_t PriorityMaxCount() const;
    int32_t PriorityGroupNdx(int32_t AMarketNdx, TDateTime ATime) const override;
    // PriorityGroupNdx at each of the rising Times into Out (as long as Times), the group
    // series walked once.
    void PriorityGroupNdxAt(int32_t AMarketNdx, std::span<const TDateTime> Times, std::span<int32_t> Out) const;
    QString PriorityName(int32_t AMarketNdx, int32_t Ndx) const;
    void PriorityNames(QStringList& SL, int32_t AMarketNdx) const;
    void PrioPeriodsNames(QStringList& SL) const;
    void ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const;
    void ChangeTimesMarket(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT,
                           int32_t AMarketNdx) const override;

    // --- dependencies and restrictions --------------------------------------------------------
    bool AnyMarketWithMarktRestrictionsPresent() const;
    bool AnyMarketWithOperationDependencies() const;
    bool IsMarketInvolvedInOperationDependencies(int32_t AMarketNdx) const;
    bool IsPrivateWire(int32_t AMarketNdx) const;
    bool DayAheadCreationRestriction() const;
    // The text of a refused new market ("" when that combination shows nothing).
    static QString MarketRestrictionText(TMainMarketType mt, TMarketRestriction mrMsg);
    void AddMarketRestrictionDialog(TMainMarketType mt, TMarketRestriction mrMsg) const;

    // --- formula symbols ------------------------------------------------------------------------
    // Each market's name with its unique id, and each tariff element of a wholesale
    // fixed-tariff market with id + k + 1, as user constants. A rejected name leaves its
    // message in the market's NameOrSymbolError and the calculation log.
    void SetUpFunctionsToEconomy(TKXArtExpression& AArtFormula) const;

    // --- results: sizing ------------------------------------------------------------------
    // Frees the series, refreshes for the first year, sizes every series array and every
    // market's monthly results for NMonth months.
    void InitializeResultArrays(int32_t NMonth);
    void InitializeResultTimeSeries(int32_t NMonth);
    void ClearTimeSeries();
    // Every market calculated the full period (also without markets).
    bool FullPeriodCalculated() const;
    void SetFullPeriodCalculated(bool Value);

    // --- results: months x priority groups ------------------------------------------------
    // Getters read month M modulo 12 unless FullPeriodCalculated; setters write month M.
    // GetMElecPurchase/GetMElecSale: PrioPer < 0 sums the market's groups, and
    // AMarketNdx < 0 in addition every wholesale market. The others: PrioPer -1 sums
    // (the peaks: the largest of 0 and each group's).
    double GetMElecPurchase(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const;
    void SetMElecPurchase(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value);
    double GetMElecSale(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const;
    void SetMElecSale(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value);
    double GetMElecPurchasePeak(int32_t M, int32_t Prio, int32_t AMarketNdx) const;
    void SetMElecPurchasePeak(int32_t M, int32_t Prio, int32_t AMarketNdx, double Value);
    double GetMElecSalePeak(int32_t M, int32_t Prio, int32_t AMarketNdx) const;
    void SetMElecSalePeak(int32_t M, int32_t Prio, int32_t AMarketNdx, double Value);
    double GetMElecPurchaseLong(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const;
    void SetMElecPurchaseLong(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value);
    double GetMElecPurchaseShort(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const;
    void SetMElecPurchaseShort(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value);
    double GetMElecPurchaseTraded(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const;
    void SetMElecPurchaseTraded(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value);
    double GetMElecSaleLong(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const;
    void SetMElecSaleLong(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value);
    double GetMElecSaleShort(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const;
    void SetMElecSaleShort(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value);
    double GetMElecSaleTraded(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const;
    void SetMElecSaleTraded(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value);
    double GetMElecUpwardRegulation(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const;
    void SetMElecUpwardRegulation(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value);
    double GetMElecDownwardRegulation(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const;
    void SetMElecDownwardRegulation(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value);

    // --- results: months ----------------------------------------------------------------------
    // 0 for AMarketNdx -1 and for a month or market out of range (but the storage
    // production, which raises).
    double GetMElDelivXPOPTimeS(int32_t M, int32_t AMarketNdx) const;
    void SetMElDelivXPOPTimeS(int32_t M, int32_t AMarketNdx, double Value);
    double GetMElReceiXPOPTimeS(int32_t M, int32_t AMarketNdx) const;
    void SetMElReceiXPOPTimeS(int32_t M, int32_t AMarketNdx, double Value);
    double GetMElPurchasedXSpotPrice(int32_t M, int32_t AMarketNdx) const;
    void SetMElPurchasedXSpotPrice(int32_t M, int32_t AMarketNdx, double Value);
    double GetMElSoldXSpotPrice(int32_t M, int32_t AMarketNdx) const;
    void SetMElSoldXSpotPrice(int32_t M, int32_t AMarketNdx, double Value);
    double GetMCO2ImportedElec(int32_t M, int32_t AMarketNdx) const;
    void SetMCO2ImportedElec(int32_t M, int32_t AMarketNdx, double Value);
    double GetMCO2ExportedElec(int32_t M, int32_t AMarketNdx) const;
    void SetMCO2ExportedElec(int32_t M, int32_t AMarketNdx, double Value);
    double GetMEEGElecStorageProd(int32_t M, int32_t AMarketNdx) const;
    void SetMEEGElecStorageProd(int32_t M, int32_t AMarketNdx, double Value);

    // --- results: monthly peaks -------------------------------------------------------------
    // Default for AMarketNdx -1 or a read out of range.
    TTimeValueRec GetMImportPeak(int32_t AMarketNdx, int32_t APrioLevel, int32_t aMonth,
                                 const TTimeValueRec& Default = {}) const;
    TTimeValueRec GetMExportPeak(int32_t AMarketNdx, int32_t APrioLevel, int32_t aMonth,
                                 const TTimeValueRec& Default = {}) const;
    void SetMImportPeak(int32_t AMarketNdx, int32_t APrioLevel, int32_t aMonth, const TTimeValueRec& Value);
    void SetMExportPeak(int32_t AMarketNdx, int32_t APrioLevel, int32_t aMonth, const TTimeValueRec& Value);

    // --- results: by carrier, annual ------------------------------------------------------------
    double GetMImportByEnergyType(int32_t M, uint32_t aFuelId) const;
    double GetMExportByEnergyType(int32_t M, uint32_t aFuelId) const;
    double GetAElecPurchase(int32_t Y, int32_t PrioPer, int32_t AMarketNdx) const;
    double GetAElecSale(int32_t Y, int32_t PrioPer, int32_t AMarketNdx) const;
    // Whether the wholesale market of that index holds the monthly results of year Y (a
    // calculation filled them, as far as the planning period reaches into the year: up
    // to EndMonthOfYear); the monthly getters raise for months it does not hold.
    bool HasYearResults(int32_t AMarketNdx, int32_t Y) const;
    double GetAElecPurchasePeak(int32_t Y, int32_t Prio, int32_t AMarketNdx) const;
    double GetAElecSalePeak(int32_t Y, int32_t Prio, int32_t AMarketNdx) const;
    double GetAPurchase(int32_t Y, uint32_t aFuelID) const;
    double GetASale(int32_t Y, uint32_t aFuelID) const;
    double GetAEEGElecStorageProd(int32_t Y, int32_t AMarketNdx) const;
    void SetAEEGElecStorageProd(int32_t, int32_t, double) {}
    double GetACO2ImportedElec(int32_t Y, int32_t AMarketNdx) const;
    double GetACO2ExportedElec(int32_t Y, int32_t AMarketNdx) const;
    // The largest monthly peak of the year (ties go to the later month and group); the
    // value -2147483647 without wholesale markets.
    TTimeValueRec GetAImportPeak(int32_t AMarketNdx, int32_t APrioLevel, int32_t aYear) const;
    TTimeValueRec GetAExportPeak(int32_t AMarketNdx, int32_t APrioLevel, int32_t aYear) const;
    // The first month index of year Y.
    int32_t FirstMonthOfYear(int32_t Y) const;
    // One past the last month of year Y that the results hold: the planning period may
    // end inside its last year, or be shorter than a year.
    int32_t EndMonthOfYear(int32_t Y) const;

    // --- results: series per year (wholesale index, level, year) -------------------------------
    // The getters answer nullptr for a series never handed over and raise ERangeError
    // outside the sized arrays; the setters take the series over (freeing one held).
    TTimeValue* GetAImportTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year) const { return Get3(FAElecMarketImportTimeSeries, AMarketNdx, APrioLevel, Year); }
    void SetAImportTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year, TSeriesPtr Value) { Set3(FAElecMarketImportTimeSeries, AMarketNdx, APrioLevel, Year, std::move(Value)); }
    TTimeValue* GetAExportTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year) const { return Get3(FAElecMarketExportTimeSeries, AMarketNdx, APrioLevel, Year); }
    void SetAExportTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year, TSeriesPtr Value) { Set3(FAElecMarketExportTimeSeries, AMarketNdx, APrioLevel, Year, std::move(Value)); }
    TTimeValue* GetAElecMarketImportTradedTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year) const { return Get3(FAElecMarketImportTradedTimeSeries, AMarketNdx, APrioLevel, Year); }
    void SetAElecMarketImportTradedTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year, TSeriesPtr Value) { Set3(FAElecMarketImportTradedTimeSeries, AMarketNdx, APrioLevel, Year, std::move(Value)); }
    TTimeValue* GetAElecMarketImportShortTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year) const { return Get3(FAElecMarketImportShortTimeSeries, AMarketNdx, APrioLevel, Year); }
    void SetAElecMarketImportShortTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year, TSeriesPtr Value) { Set3(FAElecMarketImportShortTimeSeries, AMarketNdx, APrioLevel, Year, std::move(Value)); }
    TTimeValue* GetAElecMarketImportLongTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year) const { return Get3(FAElecMarketImportLongTimeSeries, AMarketNdx, APrioLevel, Year); }
    void SetAElecMarketImportLongTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year, TSeriesPtr Value) { Set3(FAElecMarketImportLongTimeSeries, AMarketNdx, APrioLevel, Year, std::move(Value)); }
    TTimeValue* GetAElecMarketExportTradedTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year) const { return Get3(FAElecMarketExportTradedTimeSeries, AMarketNdx, APrioLevel, Year); }
    void SetAElecMarketExportTradedTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year, TSeriesPtr Value) { Set3(FAElecMarketExportTradedTimeSeries, AMarketNdx, APrioLevel, Year, std::move(Value)); }
    TTimeValue* GetAElecMarketExportShortTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year) const { return Get3(FAElecMarketExportShortTimeSeries, AMarketNdx, APrioLevel, Year); }
    void SetAElecMarketExportShortTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year, TSeriesPtr Value) { Set3(FAElecMarketExportShortTimeSeries, AMarketNdx, APrioLevel, Year, std::move(Value)); }
    TTimeValue* GetAElecMarketExportLongTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year) const { return Get3(FAElecMarketExportLongTimeSeries, AMarketNdx, APrioLevel, Year); }
    void SetAElecMarketExportLongTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year, TSeriesPtr Value) { Set3(FAElecMarketExportLongTimeSeries, AMarketNdx, APrioLevel, Year, std::move(Value)); }
    TTimeValue* GetAElecMarketUpwardRegulationTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year) const { return Get3(FAElecMarketUpwardRegulationTimeSeries, AMarketNdx, APrioLevel, Year); }
    void SetAElecMarketUpwardRegulationTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year, TSeriesPtr Value) { Set3(FAElecMarketUpwardRegulationTimeSeries, AMarketNdx, APrioLevel, Year, std::move(Value)); }
    TTimeValue* GetAElecMarketDownWardRegulationTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year) const { return Get3(FAElecMarketDownwardRegulationTimeSeries, AMarketNdx, APrioLevel, Year); }
    void SetAElecMarketDownWardRegulationTimeSeries(int32_t AMarketNdx, int32_t APrioLevel, int32_t Year, TSeriesPtr Value) { Set3(FAElecMarketDownwardRegulationTimeSeries, AMarketNdx, APrioLevel, Year, std::move(Value)); }
    TTimeValue* GetAEEGElecStorageProdTS(int32_t AMarketNdx, int32_t Year) const { return Get2(FAEEGElecStorageProdTS, AMarketNdx, Year); }
    void SetAEEGElecStorageProdTS(int32_t AMarketNdx, int32_t Year, TSeriesPtr Value) { Set2(FAEEGElecStorageProdTS, AMarketNdx, Year, std::move(Value)); }
    TTimeValue* GetACO2ElecMarketImpTS(int32_t AMarketNdx, int32_t Year) const { return Get2(FACO2ElecMarketImpTS, AMarketNdx, Year); }
    void SetACO2ElecMarketImpTS(int32_t AMarketNdx, int32_t Year, TSeriesPtr Value) { Set2(FACO2ElecMarketImpTS, AMarketNdx, Year, std::move(Value)); }
    TTimeValue* GetACO2ElecMarketExpTS(int32_t AMarketNdx, int32_t Year) const { return Get2(FACO2ElecMarketExpTS, AMarketNdx, Year); }
    void SetACO2ElecMarketExpTS(int32_t AMarketNdx, int32_t Year, TSeriesPtr Value) { Set2(FACO2ElecMarketExpTS, AMarketNdx, Year, std::move(Value)); }
    // Sized per market and freed with the others; nothing writes it.
    int32_t AElecMarketPriorityValueTSCount() const { return int32_t(FAElecMarketPriorityValueTS.size()); }
    // Sizes of the series arrays: markets, and levels of one market.
    int32_t SeriesMarketCount() const { return int32_t(FAElecMarketImportTimeSeries.size()); }
    int32_t SeriesLevelCount(int32_t AMarketNdx) const;
    int32_t SeriesYearCount() const { return FSeriesYears; }

    // --- net production costs ---------------------------------------------------------------
    // Each production unit's net production cost at the electricity prices 0 and 100 for
    // the month, as the line EcoCoeffB + EcoCoeffAx x price (ectNPO) or the cooling line
    // of the cooling units (ectNPOCool).
    void CalcLineCoefficients(int32_t AMonth, TEcoCalcType AEcoCalcType, bool ACoveringOwnDemand);
    // The payments of every production unit in every tariff element of every wholesale
    // market (NPCArray, unit u x groups + j), and the units' automatic priorities and
    // limits for the month. Both arrays hold one compiled expression per payment item.
    void CalcNPC(std::vector<TKXArtExpression*>& APayPriceArtEx, std::vector<TKXArtExpression*>& APayAmountArtEX,
                 int32_t AMonth, TEcoCalcType AEcoCalcType, bool FromReport);
    // Cooling produced per heat consumed at the first point of the unit's first curve.
    static double CoolingRatio(const TEnergyPlant& Unit);

    // --- CO2 ---------------------------------------------------------------------------------
    // Fills every market's CO2 import and export series per year, one point per step, in
    // the project's CO2 mass unit per energy unit of the market's carrier.
    void PopulateACO2InputValues();
    bool ShowCO2Electricity(int32_t AIndex) const;
    double GetCO2FactorFromFuel(uint32_t aFuelID, TDateTime DT) const;
    bool GetCO2FactorCheckedFromFuel(uint32_t aFuelID) const;
    QString GetmuCO2StrFromFuel(uint32_t aFuelID) const;
    TConvType GetmuCO2FromFuel(uint32_t aFuelID) const;
    bool GetIsCO2FactorHeatValueUnitFromFuel(uint32_t aFuelID) const;
    // AFuelConsump in the carrier's own energy unit; the CO2 in the project's mass unit.
    double CalcCO2FromFuel(double AFuelConsump, uint32_t aFuelID, TDateTime DT) const;
    // kg per MWh of the carrier's heat energy.
    double GetCO2FactorFuelEnvirMethodFromFuel(uint32_t aFuelID, TDateTime DT) const;
    // The project's CO2 mass unit per the carrier's heat-energy unit.
    double GetCO2FactorFuelNOTEnvirMethodFromFuel(uint32_t aFuelID, TDateTime DT) const;

    // --- kept for callers ---------------------------------------------------------------------
    double MinBoiler() const { return FMinBoiler; }
    void SetMinBoiler(double Value) { FMinBoiler = Value; }
    std::vector<double> GraphIntervalAr;
    bool NPOCalc0 = false, NPOCalc100 = false, NPOCalcAuto = false;
    // The wholesale market whose net production costs were calculated last.
    int32_t NPOMarketNdx = 0;

private:
    TKVMain* Owner() const;
    // The wholesale market; ERangeError when there is none at that index.
    TPriorityPeriods& Wholesale(int32_t AMarketNdx) const;
    int32_t ReadMonth(int32_t M) const;
    static TTimeValue* Get3(const TSeries3& A, int32_t M, int32_t P, int32_t Y);
    static void Set3(TSeries3& A, int32_t M, int32_t P, int32_t Y, TSeriesPtr Value);
    static TTimeValue* Get2(const TSeries2& A, int32_t M, int32_t Y);
    static void Set2(TSeries2& A, int32_t M, int32_t Y, TSeriesPtr Value);

    TSeries3 FAElecMarketDownwardRegulationTimeSeries, FAElecMarketExportLongTimeSeries,
        FAElecMarketExportShortTimeSeries, FAElecMarketExportTimeSeries, FAElecMarketExportTradedTimeSeries,
        FAElecMarketImportLongTimeSeries, FAElecMarketImportShortTimeSeries, FAElecMarketImportTimeSeries,
        FAElecMarketImportTradedTimeSeries;
    TSeriesByYear FAElecMarketPriorityValueTS;
    TSeries2 FACO2ElecMarketExpTS, FACO2ElecMarketImpTS, FAEEGElecStorageProdTS;
    TSeries3 FAElecMarketUpwardRegulationTimeSeries;
    int32_t FSeriesYears = 0;

    std::vector<TPriorityPeriods*> FData;
    int32_t FDatacountD = 0;
    bool FKeepCO2Series = false;
    std::unique_ptr<TPriorityPeriods> FDummyMarketData;
    double FMinBoiler = 0;
    mutable std::atomic<TKVMain*> FOwner{nullptr};
};

// The container registered under id 690 in the current alternative; nullptr when none.
TPriorityPeriodsCalc* GetPriorityPeriodsCalc();

// Registers the container's factory and the hooks it answers; called from
// RegisterUnitsUnits.
void RegisterPriorityPeriodsCalc();
void FinalizePriorityPeriodsCalc();

}  // namespace kx
