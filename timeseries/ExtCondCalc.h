// The calculation-side object of the external conditions (id 200): the register of
// the alternative's time series and indexes with their lookups, the planning period
// and the calendar that the whole program counts years and months with, the provider
// merge of trading-fed series and the meta information of the planning period.
// See docs/timeseries.md for the rules of the lookups and the calendar.
#pragma once

#include "document/RootDataRegister.h"
#include "formula/KVCTimeValue.h"
#include "foundation/QELTimeZoneRules.h"
#include "timeseries/HolidayDataUtils.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

class TExtCond;
class TExtCondWeather;
class THolyDayColl;
class TIndexData;
class TKVBaseData;
class TKVMain;
class TKVSubData;
class TKXArtExpression;
class TProjectID;

// --- calendar helpers ---------------------------------------------------------------------

// The calendar form of a date-time: the day number counted from 1 January 1600 (day 0)
// and the seconds since midnight.
struct TStDateTimeRec {
    int32_t D = 0;
    int32_t T = 0;
    friend bool operator==(const TStDateTimeRec&, const TStDateTimeRec&) = default;
};
TStDateTimeRec DateTimeToStDateTime(TDateTime DT);
// The date of the day number (time of day dropped).
TDateTime StDateToDateTime(int32_t D);

// The difference of two dates in whole years, months and days as a calendar counts it,
// the later date always the minuend (the time of day plays no part): the last day of a
// month counts as day 0 of the next month; a later day below the earlier one borrows a
// month (its length), a later month below the earlier one borrows a year.
struct TCalendarDiff {
    int32_t Days = 0;
    int32_t Months = 0;
    int32_t Years = 0;
};
TCalendarDiff CalendarDifference(TDateTime A, TDateTime B);

// --- lists for windows ---------------------------------------------------------------------

// A string list whose lines may carry a number (a unique id, 0 for none), as the
// windows' lists and combo boxes take it. IndexOf ignores letter case.
struct TObjectStringList {
    QStringList Strings;
    QList<quintptr> Objects;
    int32_t Count() const { return int32_t(Strings.size()); }
    void Add(const QString& S, quintptr Object = 0)
    {
        Strings.append(S);
        Objects.append(Object);
    }
    void Clear()
    {
        Strings.clear();
        Objects.clear();
    }
    int32_t IndexOf(const QString& S) const;
};

// The content of a combo box of series: texts, the series of each item (nullptr for
// the fixed items) and the selected item (-1: none). The window copies it into its box.
struct TComboContent {
    QStringList Items;
    QList<TExtCondWeather*> Objects;
    int32_t ItemIndex = -1;
};

// --- the object ---------------------------------------------------------------------------------

class TExtCondCalc : public TRootBaseData {
public:
    TExtCondCalc();
    ~TExtCondCalc() override;

    // --- calculation-side object ----------------------------------------------------------
    // Some registered series has raw data reaching more than twelve calendar months
    // beyond its first time stamp.
    bool GetNeedsFullPeriodCalculation() const override;
    // Forgets the register and the cached external-conditions item.
    void Clear() override;
    // Planning period, number of years and the period text into the project's meta
    // information (nothing without an external-conditions item).
    void FillMetaInformation() override;
    // Rebuilds the register from the data tree (both arguments unused): indexes (with
    // their calculated values), series of both groups with their sub-groups, prognosis
    // ids of deleted prognoses, the cached calendar forms of start and end.
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;

    // The alternative's external-conditions item, nullptr when its tree has none.
    TExtCond* GetData();
    // Its data name.
    QString Name();
    // The alternative this object belongs to (the current one while it is in none).
    TKVMain* Owner();

    // --- registered series (failure values: see docs/timeseries.md) -----------------------
    int32_t GetWeatherCount() const { return int32_t(FWeather.size()); }
    TExtCondWeather* GetWeather(int32_t Ndx) const;
    TExtCondWeather* GetWeatherUID(uint32_t AId) const;
    int32_t UIDToNdxWeather(uint32_t AId) const;
    // Symbol equal ignoring case, not trimmed.
    TExtCondWeather* GetWeatherBySymbol(const QString& ASymbol) const;
    // Symbols equal after trimming blanks from both, ignoring case.
    uint32_t WeatherSymbolToUid(const QString& ASymbol) const;
    QString WeatherSymbolToDataName(const QString& ASymbol) const;
    // "0" when no series has the id.
    QString WeatherUidToSymbol(uint32_t AId) const;
    QString WeatherUIDToDataName(uint32_t AId) const;
    uint32_t WeatherDataNameToUid(const QString& AName) const;
    // These expect a valid position.
    QString WeatherName(int32_t Ndx) const;
    QString GetWeatherSymbol(int32_t Ndx) const;
    // The scaling unit while the series' scaling is on, else its unit.
    QString GetWeatherUnit(int32_t Ndx) const;
    TTimeValue* GetWeatherData(int32_t Ndx) const;
    // nullptr for a position out of range or a year slot the series does not have or
    // has not filled.
    TTimeValue* GetACalcWeatherData(int32_t AYndx, int32_t AWNdx) const;
    // The series takes ownership; the slot must exist.
    void SetACalcWeatherData(int32_t AYndx, int32_t AWNdx, std::unique_ptr<TTimeValue> Value);
    int32_t GetWeatherFunctionsCount() const;
    // The prognosis of the first series with that id that names a registered one.
    TExtCondWeather* GetPrognosisByUid(uint32_t AId) const;
    TExtCondWeather* GetIdentical(const TExtCondWeather& Other) const;
    // The series named by the first line that contains AEnergyType (case ignored) and
    // has a second ";" field (an unsigned number); -1 when no line decides.
    int32_t GetWeatherNdxFromTSHistMapList(const QStringList& AHistList, const QString& AEnergyType) const;
    void SetAllIsUpdated(bool Value);
    // Every series re-creates its year slots for NMonth months.
    void InitializeResultArrays(int32_t NMonth);

    // --- registered indexes -------------------------------------------------------------------
    int32_t IndexCount() const { return int32_t(FIndexData.size()); }
    TIndexData* GetIndexData(int32_t Ndx) const;
    // The position must be valid.
    uint32_t IndexNdxtoUid(int32_t ANdx) const;
    // The last index with that id.
    TIndexData* GetIndexDataUID(uint32_t AId) const;
    // The first index with that id; -1 when none.
    int32_t UIDToNdxIndex(uint32_t AId) const;
    int32_t IndexUIDToNdx(uint32_t AId) const { return UIDToNdxIndex(AId); }
    bool IsIndexFound(uint32_t AId) const { return UIDToNdxIndex(AId) >= 0; }
    QString IndexName(int32_t Ndx) const;
    QString IndexUIDToName(uint32_t AId) const;
    // Exact (case-sensitive) name.
    uint32_t IndexNameToUID(const QString& AName) const;
    QString IndexUidToSymbol(uint32_t AId) const;
    // The last index whose symbol equals ASymbol exactly.
    TIndexData* GetIndexBySymbol(const QString& ASymbol) const;
    // Symbols equal after trimming blanks from both, ignoring case.
    uint32_t IndexSymbolToUid(const QString& ASymbol) const;
    // The calculated index value at DT of the first index with that id; 0 when none.
    double IndexValue(uint32_t AId, TDateTime DT) const;
    bool AnyTSDevelopingWithThisIndex(uint32_t AIndexId) const;

    // --- lists and combo boxes of the windows ---------------------------------------------------
    void WeatherSymbols(TObjectStringList& SL) const;
    void WeatherNames(TObjectStringList& SL) const;
    void WeatherNamesSimple(TObjectStringList& SL) const;
    void WeatherNamesWithSymbol(TObjectStringList& SL) const;
    void IndexNames(TObjectStringList& SL) const;
    void IndexSymbols(TObjectStringList& SL) const;
    void MakeExtCondCombo(TComboContent& Combo, const QStringList& PreItems, const QStringList& PostItems,
                          uint32_t TargetUID, int32_t ItemIndex) const;
    static uint32_t GetUIDFromExtCondCombo(const TComboContent& Combo);

    // --- symbols -------------------------------------------------------------------------------------
    bool IsSymbolUsed(const QString& ASymbol) const;
    // Used by a series (case ignored) or an index (exactly) other than AUid.
    bool IsSymbolUsedEXUid(const QString& ASymbol, uint32_t AUid) const;
    // Prefix, Prefix1, Prefix2, ...: the first that no alternative of the project uses
    // (except item AUid). Each alternative is current while it is asked; the previous
    // current alternative is restored, also on an error.
    QString CreateUniqueSymbol(const QString& Prefix, uint32_t AUid);

    // --- groups of the data tree ------------------------------------------------------------------
    TKVSubData* GetTimeSeriesSubData();
    TKVSubData* GetTimeSeriesFunctionSubData();
    TKVSubData* GetIndexSubData();

    // --- provider-fed series (trading module) ----------------------------------------------------
    // Merges what the data providers deliver into the series that name them; stamps the
    // time of the last provider update. lEndTime is not used.
    void UpdateWeatherWithProvider(TDateTime lStartTime, TDateTime lEndTime);
    // Provider-fed plain series lose their raw data up to lDateTime and get a 0 marker there.
    void DeleteWeatherDataOlderThan(TDateTime lDateTime);

    // --- other operations -----------------------------------------------------------------------------
    // A series was renamed: function formulas of the functions group follow.
    void HandleDataNameChangeAllWeatherDataTSF(const QString& OldName, const QString& NewName);
    double TSMaxValuePlanning(int32_t AWNdx);
    double TSMinValuePlanning(int32_t AWNdx);
    // True when some registered series is a function and AConvType is one of the three
    // conversion types (the functions' own types are not consulted).
    bool AnyTSfunctionOfThisType(int32_t AConvType) const;

    // --- formula symbols of the external conditions (docs/timeseries.md) --------------------------
    // "CalcStart", each series' name (constant: its id) and symbol (function of a time),
    // "IsHoliday", the heat-bid functions and the traded units' names. A name the
    // formula object refuses is recorded on its series and left out; the rest follow.
    void SetupFormularsWeather2(TKXArtExpression& Expr);
    // Each index's name as the constant of its id (a refused name is recorded on the index).
    void SetupFormularsIndex(TKXArtExpression& Expr);
    // "Intervals", "TSMean", "TSMin", "TSMax", "TSSum", the CHP surcharges, "MarktPr" and
    // the four kinds of supply as constants.
    void LocalSetupFormularsWeather2(TKXArtExpression& Expr);
    // Whether the formula compiles and evaluates at the calculation start in a fresh
    // formula object with both set-ups (TAB and the decimal separator read as ".").
    bool FormularsArtOkNew(bool Silent, const QString& ATestStr);
    // The formula check without a time, with the series' symbols only.
    bool FormularOK(const QString& ATestStr, bool Silent);
    // A plain number ("." or "," as decimal mark) is read as such; otherwise the
    // formula is computed at DT in AArtExpr, or in a temporary object with the series'
    // symbols (0 when it does not pass its check).
    double EvaluateFormulaWithExternalTimeSeries(const QString& EvalStr, TDateTime DT, TKXArtExpression* AArtExpr);
    // The formula calls a series' symbol or names a series in a ";"-list.
    bool AnyTimeSeriesReferredToInThisFormula(const QString& AFormula) const;
    // Appends the series the formula uses, each followed by the series its own formulas
    // use (depth first; a series already on the path is not followed again).
    void GetUpdateListFromFormula(const QString& AFormula, QList<TExtCondWeather*>& List) const;
    // Series X uses series Y: X's formula, second-parameter formula or (for a cycle) a
    // period formula calls Y's symbol, or X's formula names Y in a ";"-list.
    static bool SeriesUses(const TExtCondWeather& X, const TExtCondWeather& Y);

    // --- collation and generation ----------------------------------------------------------------------
    // Completes Into (a copy of a series' collated data) for [From, To) with the series'
    // own data collated there, where Into has no point yet (before its first point). A
    // plain series only: a function's precedents are collated for the planning window
    // alone. The series itself is not changed (calculation threads read it).
    void CollatePrecedingSpan(const TExtCondWeather& WD, TDateTime From, TDateTime To, TTimeValue& Into);
    // Collates one series: with AUpdateAnnualTS every calculation year's slot and the
    // monthly and annual means, else one window into the collated series.
    void CollateTS(TExtCondWeather* WD, bool AUpdateAnnualTS, TDateTime ACalcstart, TDateTime ACalcEnd,
                   bool ADemandUpdate, bool AKmarktHistoric);
    // The values of a function (WD's formulas and conversion, or FormulaStringIfNotWD
    // without conversion) on the calculation grid between the two times; only value
    // changes are stored. An evaluation error at the first point leaves ACalcTS empty.
    void GenerateFunctionTSNew(TExtCondWeather* WD, const QString& FormulaStringIfNotWD, TTimeValue& ACalcTS,
                               TDateTime ABeginDt, TDateTime AEnddt, bool ADemandUpdate, bool AKmarktHistoric);
    // Some time stamp of the series' raw data lies off the calculation grid.
    bool TestAsync(int32_t Ndx);
    // TestAsync of each series in Ndx (1 or 0), the series checked side by side where the
    // preparation has threads.
    std::vector<char> TestAsync(const std::vector<int32_t>& Ndx);

    // --- dependencies and update ------------------------------------------------------------------------
    void UpdateDependentsLists();
    void UpdatePrecedentsLists();
    void UpdateUsedLists();
    // False when the series is a function that reaches itself through the references of
    // its formulas (every kind of reference counts); True for plain series.
    bool RecursionCheckOK(TExtCondWeather* Weather);
    // The series to recalculate for a series (or, with none, for a formula); they are
    // marked not current.
    QList<TExtCondWeather*> GetListOfWeatherDataToBeUpdated(TExtCondWeather* AWeather, const QString& AFormula);
    // The update driver: recalculates the series that are out of date in dependency
    // order. A reference cycle or series that cannot be brought up to date end it with
    // a report (LastUpdateError) instead of a calculation.
    void TimeSeriesUpdate(TExtCondWeather* AWeather, const QString& AFormula = QString(), TDateTime ACalcBegin = 0,
                          TDateTime ACalcEnd = 0, uint32_t ADemandUpdate = 0, bool AKmarktHistoric = false);
    void TimeSeriesFullUpdate();
    void TimeSeriesFullUpdate(TDateTime ACalcstart, TDateTime ACalcEnd, bool AKmarktHistoric);
    void UpdateCalcTimeSeriesPrecedentOnWeatherData(TExtCondWeather* AWeather, bool AFlag);
    // The change times of the series a formula depends on within the window.
    void UpdateTimeSeriesWithPrecedentWeatherData(const QString& AFormula, TDateTime ACalcBegin, TDateTime ACalcEnd,
                                                  TDateTimeAr& ADateTimeAr, uint32_t ADemandUpdate);
    void TimeSeriesUpdateCollate(TExtCondWeather* W, const QString& AFormula, TDateTime ACalcBegin,
                                 TDateTime ACalcEnd, bool ADemandUpdate, bool AKmarktHistoric);
    // What the last update refused or could not finish; empty after a complete update.
    const QString& LastUpdateError() const { return FLastUpdateError; }

    // --- operation-strategy impact ----------------------------------------------------------------------
    // Marks the series that can change the dispatch order in month AMonth and the
    // production units whose priority depends on some series.
    void HasOperationStrategyImpact(int32_t AMonth);
    int32_t HasOperationStrategyImpactCount() const;

    // --- planning period and calendar ------------------------------------------------------------------
    // Start and end of the external-conditions item; 0 without one.
    TDateTime CalcStartTime();
    TDateTime CalcEndTime();
    // The calendar forms cached by the last refresh.
    TStDateTimeRec CalcStartTimeSt() const { return FCalcStartSt; }
    TStDateTimeRec CalcEndTimeSt() const { return FCalcEndSt; }
    int32_t MonthsInCalculationNew();
    // (MonthsInCalculationNew - 1) div 12 + 1: the year slots of every series.
    int32_t YearSlotsInCalculation();
    int32_t YearsInCalculation();
    int32_t YearNdx(TDateTime DT);
    // YearNdx(DT), and the times [From, To) around DT that have the same answer (From = To
    // where no such span is known): readers of rising times ask again only outside it.
    int32_t YearNdx(TDateTime DT, TDateTime& From, TDateTime& To);
    int32_t YearNdxOld(TDateTime DT) const;
    int32_t MonthNdx(TDateTime DT);
    TDateTime YearNdxToTime(int32_t Y);
    TDateTime MonthNdxToTime(int32_t M);
    static int32_t MonthNdxToYearNdx(int32_t M) { return M / 12; }
    // "mm/yyyy - mm/yyyy" of the calculation year (the date separator of the format settings).
    QString StartTimeStr(int32_t AYear);
    TDateTime FirstCalcIndexDateTime();
    bool DateIsHolyday(TDateTime Date);
    static bool DateIsWeekend(TDateTime Date);
    bool DateIsWeekendOrHolyday(TDateTime Date) { return DateIsHolyday(Date) || DateIsWeekend(Date); }
    // These need the external-conditions item (EInvalidOperation without one).
    THolyDayColl& HolyDays();
    THolyDaysType HolyDaysType();
    // Empty and a zero record without the item.
    QString TimeZone();
    TTZI TimeZoneInfo();
    // The zone the calculation grid runs in: the project's zone in its standard time.
    // Its hours follow each other evenly through both clock changes, as the demands,
    // fuels and calendar count them; a series marked as in daylight saving time is
    // brought back from summer time onto it, one in standard time lies on it as it is.
    TTZI CalculationGridZone();
    void ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT);
    void WeatherChangeTimes(int32_t AWNdx, TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT);

    // --- public working state -------------------------------------------------------------------------
    // The change times of the series touched by the last formula-driven update.
    TDateTimeAr TempDtAr;
    // Raised by the net-production-cost report around its own evaluation.
    bool TSValueMonthly = false;
    // Raised by the version conversion after loading (no status check, no name checks).
    bool VersionConversionInprogress = false;
    bool VersionConversionInprogressDoNotRunCalcstatus = false;
    // Notify events of the economy windows; nothing here assigns or fires them.
    std::function<void()> Contracting, EinSpeisung, KWKG2020, MarktPremie;

private:
    std::vector<TExtCondWeather*> FWeather;
    std::vector<TIndexData*> FIndexData;
    TStDateTimeRec FCalcStartSt;
    TStDateTimeRec FCalcEndSt;
    // Filled by the refresh (and on demand); atomics, because calculation threads read them.
    std::atomic<TExtCond*> FMyData{nullptr};
    std::atomic<TKVMain*> FOwner{nullptr};

    QString FLastUpdateError;

    TKVSubData* LastGroupOf(const char* GroupClass);
    void WalkSeriesGroup(TKVSubData* Group, QList<uint32_t>& KnownIds);
    // Registers one name; a refused name is recorded on Item (main thread) and false answered.
    bool RegisterSeriesName(TKXArtExpression& Expr, TKVBaseData* Item, const std::function<void()>& Add);
    bool PrecedentsCurrent(const TExtCondWeather& W) const;
    // The project identification of the alternative this object belongs to (nullptr
    // when its tree has none).
    TProjectID* OwnProjectID();
    // The reference's year series fit this alternative: the same planning period, time
    // zone, calculation step and extension of the windows.
    bool SameCalculationGridAs(TExtCondCalc& Other);
    void CopyOrCollate(TExtCondWeather& W);
    void ReportUpdateError(const QString& Text);
};

// The current alternative's object, nullptr when none is registered (never creates one).
TExtCondCalc* GetExtCondCalc();

// The clock a recorded series' points are written in: its own zone where it has one, else
// the project's (ProjectZone); summer time only where the series is marked as in it.
TTZI SeriesSourceZone(const TExtCondWeather& WD, const TTZI& ProjectZone);

// Registers the stream classes of the series, the factory of TExtCondCalc and the
// hooks that this object answers for the document and the external-conditions items.
void RegisterExtCondCalcUnit();

}  // namespace kx
