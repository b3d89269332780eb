/*
 * Holds one external series, plain or computed from formulas, and answers the values formulas ask
 * of it. The raw input sits in FWeatherData; the update in TExtCondCalc fills FCalcWeatherData,
 * the year slots and the means, and DemandValue picks among them by calculation type. Setters
 * store a change and raise the mark that fits it. The statistics functions read the year slots of
 * another series by id, with percentiles cached under a generation number that rises when slots
 * are replaced. GetStatus validates all this and may itself start an update.
 */
#include "timeseries/ExtCondWeather.h"

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/FormulaCalc.h"
#include "formula/KVCUtils.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELUtils.h"
#include "platform/rtl/RtlMath.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TExtCondWeather, TKVBaseData)

void TExtCondWeather::DeclareProperties(TPropertyDecl<TExtCondWeather>& p)
{
    using T = TExtCondWeather;
    // The base class copies what is declared here. A new field that is left out has to be carried
    // over by hand in AssignTo, as FInProductionGraphicGraphList is.
    p.Prop("WeatherDataType", &T::FWeatherDataType, &T::SetWeatherDataType);
    p.Prop("Symbol", &T::FSymbol, &T::SetSymbol);
    p.Prop("DevelopingFlag", &T::FDevelopingFlag, &T::SetDevelopingFlag);
    p.Prop("DevelopingIndexID", &T::FDevelopingIndexID, &T::SetDevelopingIndexID);
    p.Prop("PrognosisID", &T::FPrognosisID, &T::SetPrognosisID);
    p.Prop("WeatherUnit", &T::FWeatherUnit, &T::SetWeatherUnit);
    p.Prop("WeatherData", &T::FWeatherData);
    p.Prop("ScalingGradient", &T::FScalingGradient, &T::SetScalingGradient);
    p.Prop("ScalingOffset", &T::FScalingOffset, &T::SetScalingOffset);
    p.Prop("ScalingFlag", &T::FScalingFlag, &T::SetScalingFlag);
    p.Prop("ScalingUnit", &T::FScalingUnit, &T::SetScalingUnit);
    p.Prop("FuncFormular", &T::FFuncFormular, &T::SetFuncFormular);
    p.Prop("FuncFormular2Param", &T::FFuncFormular2Param, &T::SetFuncFormular2Param);
    p.Prop("FuncFormular2ParamChecked", &T::FFuncFormular2ParamChecked, &T::SetFuncFormular2ParamChecked);
    p.Prop("ConvAdvanced", &T::FConvAdvanced, &T::SetConvAdvanced);
    p.Prop("Conversiontable", &T::FConversiontable);
    p.Prop("BiInterPolMat", &T::FBiInterPolMat);
    p.Prop("MTSMean", &T::FMTSMean);
    p.Prop("ATSMean", &T::FATSMean);
    p.Prop("UsedInProductionGraphicGraphList", &T::FUsedInProductionGraphicGraphList);
    p.Prop("EvalValue", &T::FEvalValue, &T::SetEvalValue);
    p.Prop("VisibleInProductionGraphic", &T::FVisibleInProductionGraphic, &T::SetVisibleInProductionGraphic);
    p.Prop("YAxisAutoMin", &T::FYAxisAutoMin, &T::SetYAxisAutoMin);
    p.Prop("YAxisAutoMax", &T::FYAxisAutoMax, &T::SetYAxisAutoMax);
    p.Prop("YAxisMin", &T::FYAxisMin, &T::SetYAxisMin);
    p.Prop("YAxisMax", &T::FYAxisMax, &T::SetYAxisMax);
    p.Prop("YAxisMinOffset", &T::FYAxisMinOffset, &T::SetYAxisMinOffset);
    p.Prop("YAxisMaxOffset", &T::FYAxisMaxOffset, &T::SetYAxisMaxOffset);
    p.Prop("TimeZone", &T::FTimeZone, &T::SetTimeZone);
    p.Prop("TimeZoneInfo", &T::FTimeZoneInfo);
    p.Prop("Latitude", &T::FLatitude, &T::SetLatitude);
    p.Prop("Longitude", &T::FLongitude, &T::SetLongitude);
    p.Prop("IsInDaylightSaving", &T::FIsInDaylightSaving, &T::SetIsInDaylightSaving);
    p.Prop("UseWeekConservation", &T::FUseWeekConservation, &T::SetUseWeekConservation);
    p.Prop("DataProviderID", &T::FDataProviderID, &T::SetDataProviderID);
    p.Prop("DataProviderDataID", &T::FDataProviderDataID, &T::SetDataProviderDataID);
    // InProductionGraphicGraphList is not stored and copied by AssignTo.
    p.Prop("ShowInToolbar", &T::FShowInToolbar, &T::SetShowInToolbar);
    p.Prop("TSInvestigateSetUPUsed", &T::FTSInvestigateSetUPUsed, &T::SetTSInvestigateSetUPUsed);
    p.Prop("TSInvestigateSetUP", &T::FTSInvestigateSetUP);
    p.Prop("WDataChanged", &T::FWDataChanged);
    p.Prop("PeriodNames", &T::FPeriodNames);
    p.Prop("PeriodValuesSL", &T::FPeriodValuesSL);
    p.Prop("Periods", &T::FPeriods);
    p.Prop("TSFConversionType", &T::FTSFConversionType, &T::SetTSFConversionType);
}

// --- life cycle ---------------------------------------------------------------------------------

TExtCondWeather::TExtCondWeather()
{
    // The calculation object can be absent, in which case the start is 0 and the series gets a
    // single year slot.
    TExtCondCalc* calc = GetExtCondCalc();
    // One value of 0 at the calculation start keeps the raw series from being empty, which
    // GetStatus would report as an error.
    FWeatherData.InsertTimeValue(calc ? calc->CalcStartTime() : 0, 0);
    // The marker tells a list that was never filled from one that was;
    // UsedInProductionGraphicGraphListIsInitialized tests for it.
    FUsedInProductionGraphicGraphList.SetItem(0, kGraphListNotSet);
    // A new series is its own prognosis, so DemandValue reads the same object whether or not the
    // expression asks for a prognosis.
    FPrognosisID = UniqueID();
    InitializeResultArray(calc ? calc->MonthsInCalculationNew() : 0);
}

TExtCondWeather::~TExtCondWeather() = default;

void TExtCondWeather::Initialize(int32_t DType)
{
    TKVBaseData::Initialize(DType);
    TExtCondCalc* calc = GetExtCondCalc();
    const bool function = DType == kFunctionSeriesSubDataType;
    // A new function starts as the constant 1. The fields are written directly, so the marks of
    // the setters are not raised here.
    FFuncFormular = function ? QStringLiteral("1") : QString();
    FWeatherDataType = function ? wdtTSFunctions : wdtTimeseries;
    const QString prefix = function ? QStringLiteral("Fu") : QStringLiteral("TS");
    // Passing the own id lets the symbol this series already has be chosen again.
    FSymbol = calc ? calc->CreateUniqueSymbol(prefix, UniqueID()) : prefix;
    SetColor(AGetColor());
}

void TExtCondWeather::SetChanged(bool Value) { TKVBaseData::SetChanged(Value); }

void TExtCondWeather::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TExtCondWeather*>(&Dest);
    // For a target of another class the base alone decides what to do.
    if (!d) {
        TKVBaseData::AssignTo(Dest);
        return;
    }
    // The base copies every declared property; the production graphic's visibility
    // stays the target's own.
    const bool visible = d->FVisibleInProductionGraphic;
    TKVBaseData::AssignTo(Dest);
    d->FVisibleInProductionGraphic = visible;
    d->FInProductionGraphicGraphList = FInProductionGraphicGraphList;
}

void TExtCondWeather::DefineProperties(TFiler& Filer)
{
    TKVBaseData::DefineProperties(Filer);
    // A second entry of both coordinates, always written; reading takes them through
    // the properties of the same names.
    if (dynamic_cast<TWriter*>(&Filer)) {
        Filer.DefineProperty(QStringLiteral("Longitude"), {}, [this](TWriter& w) { w.WriteFloat(FLongitude); }, true);
        Filer.DefineProperty(QStringLiteral("Latitude"), {}, [this](TWriter& w) { w.WriteFloat(FLatitude); }, true);
    }
}

// --- setters ------------------------------------------------------------------------------------------

void TExtCondWeather::MarkCalc()
{
    // The mark for settings that affect calculated values. The flag is cleared again at the end of
    // TimeSeriesUpdateCollate.
    NeedUpdateNow = true;
    SetCalcChanged(true);
}

void TExtCondWeather::MarkUpdate()
{
    // The stronger mark, used for formulas and for the development index: it adds the request to
    // update the series to the marks of MarkCalc.
    MarkCalc();
    SetUpdateTimeseries(true);
}

namespace {
// Stores Value when it differs (a NaN always differs); true when it did.
template <class V>
bool Store(V& Field, const V& Value)
{
    // An equal value ends here, so setting the same thing twice neither marks the series nor costs
    // an update.
    if (Field == Value) return false;
    Field = Value;
    return true;
}
}  // namespace

// A new symbol marks the item as changed but not its values. Formulas that use the old one are
// rewritten through HandleWeatherDataIdChange.
void TExtCondWeather::SetSymbol(const QString& Value)
{
    if (Store(FSymbol, Value)) SetChanged(true);
}
void TExtCondWeather::SetWeatherUnit(const QString& Value)
{
    if (Store(FWeatherUnit, Value)) SetChanged(true);
}
void TExtCondWeather::SetFuncFormular(const QString& Value)
{
    if (Store(FFuncFormular, Value)) MarkUpdate();
}
void TExtCondWeather::SetFuncFormular2Param(const QString& Value)
{
    if (Store(FFuncFormular2Param, Value)) MarkUpdate();
}
void TExtCondWeather::SetDevelopingIndexID(uint32_t Value)
{
    if (Store(FDevelopingIndexID, Value)) MarkUpdate();
}
void TExtCondWeather::SetDevelopingFlag(bool Value)
{
    if (Store(FDevelopingFlag, Value)) MarkUpdate();
}
void TExtCondWeather::SetTimeZone(const QString& Value)
{
    if (Store(FTimeZone, Value)) MarkCalc();
}
void TExtCondWeather::SetFuncFormular2ParamChecked(bool Value)
{
    if (Store(FFuncFormular2ParamChecked, Value)) MarkCalc();
}
void TExtCondWeather::SetConvAdvanced(bool Value)
{
    if (Store(FConvAdvanced, Value)) MarkCalc();
}
void TExtCondWeather::SetPrognosisID(uint32_t Value)
{
    if (Store(FPrognosisID, Value)) MarkCalc();
}
void TExtCondWeather::SetIsInDaylightSaving(bool Value)
{
    if (Store(FIsInDaylightSaving, Value)) MarkCalc();
}
void TExtCondWeather::SetDataProviderID(uint32_t Value)
{
    if (Store(FDataProviderID, Value)) MarkCalc();
}
void TExtCondWeather::SetDataProviderDataID(uint32_t Value)
{
    if (Store(FDataProviderDataID, Value)) MarkCalc();
}
void TExtCondWeather::SetShowInToolbar(bool Value)
{
    if (Store(FShowInToolbar, Value)) MarkCalc();
}
void TExtCondWeather::SetScalingFlag(bool Value)
{
    if (Store(FScalingFlag, Value)) MarkCalc();
}
void TExtCondWeather::SetScalingGradient(double Value)
{
    if (Store(FScalingGradient, Value)) MarkCalc();
}
void TExtCondWeather::SetScalingOffset(double Value)
{
    if (Store(FScalingOffset, Value)) MarkCalc();
}
void TExtCondWeather::SetUseWeekConservation(bool Value)
{
    if (Store(FUseWeekConservation, Value)) MarkCalc();
}
// Setting the "not set" marker changes the value but marks nothing.
void TExtCondWeather::SetLatitude(double Value)
{
    if (Store(FLatitude, Value) && Value < 1.7e308) MarkCalc();
}
void TExtCondWeather::SetLongitude(double Value)
{
    if (Store(FLongitude, Value) && Value < 1.7e308) MarkCalc();
}
void TExtCondWeather::SetTimeZoneInfo(const TTZIPersistent& Value)
{
    // Assigned without a comparison, so each call marks the series, even with equal content.
    FTimeZoneInfo.Assign(Value);
    MarkCalc();
}
void TExtCondWeather::SetWDataChanged(const TTimeValue& Value)
{
    FWDataChanged.Assign(Value);
    MarkCalc();
}
void TExtCondWeather::SetVisibleInProductionGraphic(bool Value)
{
    // Display settings raise the graphical mark alone, so changing an axis or the visibility does
    // not ask for a recalculation.
    if (Store(FVisibleInProductionGraphic, Value)) SetGraphicalChanged(true);
}
void TExtCondWeather::SetYAxisAutoMin(bool Value)
{
    if (Store(FYAxisAutoMin, Value)) SetGraphicalChanged(true);
}
void TExtCondWeather::SetYAxisAutoMax(bool Value)
{
    if (Store(FYAxisAutoMax, Value)) SetGraphicalChanged(true);
}
void TExtCondWeather::SetYAxisMin(double Value)
{
    if (Store(FYAxisMin, Value)) SetGraphicalChanged(true);
}
void TExtCondWeather::SetYAxisMax(double Value)
{
    if (Store(FYAxisMax, Value)) SetGraphicalChanged(true);
}
void TExtCondWeather::SetYAxisMinOffset(int32_t Value)
{
    if (Store(FYAxisMinOffset, Value)) SetGraphicalChanged(true);
}
void TExtCondWeather::SetYAxisMaxOffset(int32_t Value)
{
    if (Store(FYAxisMaxOffset, Value)) SetGraphicalChanged(true);
}
void TExtCondWeather::SetUsedInProductionGraphicGraphList(const TLongintAr& Value)
{
    // Assigning the list to itself is a no-op and marks nothing.
    if (&Value == &FUsedInProductionGraphicGraphList) return;
    FUsedInProductionGraphicGraphList.Assign(Value);
    SetGraphicalChanged(true);
}

// --- calculated series ---------------------------------------------------------------------------------

TTimeValue* TExtCondWeather::GetACalcWeatherData(int32_t AYndx) const
{
    // An index outside the slots and an empty slot both give null, so callers have one case to
    // test. The pointer stays owned by the slot and dies when the slot is replaced.
    if (AYndx < 0 || AYndx >= int32_t(FACalcWeatherData.size())) return nullptr;
    return FACalcWeatherData[size_t(AYndx)].get();
}

void TExtCondWeather::SetACalcWeatherData(int32_t AYndx, std::unique_ptr<TTimeValue> Value)
{
    // Stricter than the getter: writing outside the slots throws, since the series would otherwise
    // be lost silently. InitializeResultArray has to provide enough slots first.
    if (AYndx < 0 || AYndx >= int32_t(FACalcWeatherData.size())) throw ERangeError();
    FACalcWeatherData[size_t(AYndx)] = std::move(Value);
    // Makes the percentiles that MonthPercentiles cached from the previous series unfindable.
    FCalcGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void TExtCondWeather::InitializeResultArray(int32_t NMonth)
{
    // All old year series are released below, so cached percentiles must no longer match. Pointers
    // from GetACalcWeatherData end here as well.
    FCalcGeneration.fetch_add(1, std::memory_order_acq_rel);
    FACalcWeatherData.clear();
    // Delphi's div truncates: 0 months give (−1) div 12 + 1 = 1 slot.
    FACalcWeatherData.resize(size_t(std::max(1, (NMonth - 1) / 12 + 1)));
}

double TExtCondWeather::YearValue(int32_t AYndx, TDateTime DT) const
{
    // A year without a series counts as 0 rather than as an error.
    const TTimeValue* ts = GetACalcWeatherData(AYndx);
    return ts ? ts->Value(DT) : 0.0;
}

// --- values -----------------------------------------------------------------------------------------------

namespace {
bool IsSpotType(TEcoCalcType t) { return t == ectNPO || t == ectNPOCool || t == ectImported || t == ectExported; }

bool MarketModuleSelected()
{
    // Without a project id object or its data the module counts as not selected.
    TProjectIDCalc* pid = GetProjectIDCalc();
    TProjectID* data = pid ? pid->GetData() : nullptr;
    return data && data->MarketModuleSelected();
}
}  // namespace

bool TExtCondWeather::SpotPriceTest(const TKXArtExpression* AArtExpr, const TExtCondCalc* Calc) const
{
    const TExtCondServices& svc = ExtCondServices();
    // Tells whether the price formula behind the expression names the symbol of a wholesale
    // market. Without the economy or the markets there is nothing to compare, so the answer is no.
    if (!AArtExpr || !Calc || !svc.EconomyPriceFormula || !svc.ForEachWholesaleMarket) return false;
    // The answer reads the payment's price text and every market's symbol; an evaluation
    // over many steps lets the expression keep it.
    switch (AArtExpr->SpotPriceMemo()) {
    case TKXArtExpression::TSpotPriceMemo::Yes: return true;
    case TKXArtExpression::TSpotPriceMemo::No: return false;
    default: break;
    }
    QString price;
    bool found = false;
    if (svc.EconomyPriceFormula(*AArtExpr, price)) {
        // Both sides are converted to upper case, so the spelling does not matter: a market symbol
        // "Spot" is found in "0.9*spot(_)" as "SPOT(_)".
        const QString upper = UpperCaseUnits(price);
        svc.ForEachWholesaleMarket([&](uint32_t ExternID, bool) {
            // The visit cannot be stopped from inside, so the remaining markets are skipped one by
            // one after a hit.
            if (found) return;
            const TExtCondWeather* market = Calc->GetWeatherUID(ExternID);
            if (market && upper.contains(UpperCaseUnits(market->Symbol()) + QStringLiteral("(_)"))) found = true;
        });
    }
    // A negative answer is remembered too; otherwise the search would be repeated at each step for
    // expressions without a spot price.
    AArtExpr->NoteSpotPriceFormula(found);
    return found;
}

void TExtCondWeather::ReportUnsupportedType(TEcoCalcType Type)
{
    // Once per series and type: the value is asked at every calculation step.
    const uint64_t bit = uint64_t(1) << (unsigned(Type) & 63u);
    // Setting and testing happen in one atomic step, so two threads that meet the same type at
    // once still give one warning.
    if (FReportedTypes.fetch_or(bit, std::memory_order_relaxed) & bit) return;
    const QString text = QStringLiteral("UnImplemented calculation type for timeseries");
    if (const auto& warn = ExtCondServices().CalculationWarning) {
        warn(text);
        return;
    }
    // The event log is written on the main thread. Without an application object there is no event
    // loop to pass the text to, so it is written directly.
    QCoreApplication* app = QCoreApplication::instance();
    if (IsMainThread() || !app) {
        KXEventMessagelog().AddLineStamped(text, etWarning);
        return;
    }
    // The text is captured by value because the call runs after this method has returned.
    QMetaObject::invokeMethod(
        app, [text] { KXEventMessagelog().AddLineStamped(text, etWarning); }, Qt::QueuedConnection);
}

// Chooses the stored form of the series that answers a formula. A given spot price comes first;
// then the type selects the monthly mean, the collated series or the year series. For the spot
// kinds without a time the evaluation value answers, unless monthly values apply. Example:
// ectDirect with a time reads FCalcWeatherData, while ectNPO with a time and no spot price formula
// reads the year series.
double TExtCondWeather::DemandValue(TDateTime DT, TKXArtExpression* AArtExpr, TEcoCalcType AEcoCalcType)
{
    TExtCondCalc* calc = GetExtCondCalc();
    // Date-times below 2 stand for no time at all, so such a call cannot be placed in the
    // calendar.
    const bool noTime = DT < 2;
    // The type of the expression wins; the argument counts only when there is no expression.
    const TEcoCalcType type = AArtExpr ? AArtExpr->ecoCalcType() : AEcoCalcType;
    // The price given to a net-production-cost evaluation (a payment's price at every unit
    // and step) reads nothing else: answered first. The spot kinds are all supported.
    const bool spotType = IsSpotType(type);
    // The type is tested first, which spares all other kinds the search through the price formula.
    // When spot is true, both the expression and the calculation object are known to exist, and
    // the lines below use them without a test.
    const bool spot = spotType && SpotPriceTest(AArtExpr, calc);
    if (spot && (noTime || AArtExpr->UseNPOSpotPrice())) return AArtExpr->NPOSpotPrice();
    // The month and year of the evaluation: calendar months from the start (a time before
    // it reads the first month), found where a value needs them (a price given for a
    // net-production-cost evaluation needs neither).
    const bool ownCalendar = !noTime && type != ectStartCost && type != ectStopCost && calc;
    auto mndx = [&] {
        return ownCalendar ? std::max(0, calc->MonthNdx(DT)) : AArtExpr ? AArtExpr->Mndx() : 0;
    };
    // No lower limit is needed as for the month: a year outside the slots makes YearValue answer
    // 0.
    auto yndx = [&] { return ownCalendar ? calc->YearNdx(DT) : AArtExpr ? AArtExpr->Yndx() : 0; };
    const TExtCondWeather* source = this;
    // For a prognosis calculation the assigned series replaces this one in the means, the year
    // slots and the collated series. If its id names no series, this one answers itself.
    if (AArtExpr && AArtExpr->PrognosisCalc() && calc)
        if (const TExtCondWeather* prognosis = calc->GetWeatherUID(FPrognosisID)) source = prognosis;

    auto monthly = [&] { return source->FMTSMean.GetItem(mndx()); };
    auto byYear = [&] { return source->YearValue(yndx(), DT); };

    // Sorted out before the switch, because the paths below would otherwise return a year value
    // for a type that has no meaning here.
    if (unsigned(type) > unsigned(ectPeakImported) || type == ectEnvirMethodsMonthly ||
        type == ectEnvirMethodsAnnual) {
        ReportUnsupportedType(type);
        return 0;
    }
    switch (type) {
    // TSValueMonthly switches the economy from the value at DT to the mean of its month.
    case ectEconomy: return calc && calc->TSValueMonthly ? monthly() : byYear();
    // Start and stop costs take the month of the expression even when a time is given, because
    // ownCalendar excludes them.
    case ectStartCost:
    case ectStopCost:
    case ectNoneMonthly: return monthly();
    // These read the collated series by date and do not depend on the year slots.
    case ectUpdateDemand:
    case ectDirect:
    case ectTest: return source->FCalcWeatherData.Value(DT);
    default: break;
    }
    if (!spotType) return byYear();

    if (!noTime) {
        if (!spot) return byYear();
        // A payment tied to the spot price takes the prognosis of this series at that time.
        // Without a registered prognosis the answer is 0, not the value of the series itself.
        const TExtCondWeather* prognosis = calc->GetWeatherUID(FPrognosisID);
        return prognosis ? prognosis->YearValue(yndx(), DT) : 0.0;
    }
    // With the market module selected the monthly mean is passed over and the evaluation value
    // below applies.
    if (calc && calc->TSValueMonthly && !MarketModuleSelected()) return monthly();
    // HasOperationStrategyImpact moves this value between its extremes to see whether a unit
    // reacts to the series.
    return FEvalValue;
}

// The mean runs forward over the 24 hours from DT, not over the calendar day: from 06:00 it
// reaches to 06:00 the next day.
double TExtCondWeather::DemandMeanValue(TDateTime DT) const { return FCalcWeatherData.MeanValue(DT, IncHour(DT, 24)); }

double TExtCondWeather::TestDemandValue(TDateTime DT) const
{
    // A function has no input values of its own to read, so the first annual mean stands in for
    // them.
    if (FWeatherDataType == wdtTSFunctions) return FATSMean.GetItem(0);
    // A fixed non-zero value keeps a test evaluation going when the series has no data yet.
    if (FWeatherData.Count() == 0) return 1000;
    return FWeatherData.Value(DT);
}

// --- queries ----------------------------------------------------------------------------------------------

bool TExtCondWeather::IsSpotTimeseries() const
{
    // Any wholesale market counts here, whether spot or not; IsSpotPrognosisTimeseries looks at
    // spot markets alone.
    const auto& each = ExtCondServices().ForEachWholesaleMarket;
    if (!each) return false;
    bool found = false;
    each([&](uint32_t ExternID, bool) { found = found || ExternID == UniqueID(); });
    return found;
}

bool TExtCondWeather::IsSpotPrognosisTimeseries() const
{
    const auto& each = ExtCondServices().ForEachWholesaleMarket;
    const TExtCondCalc* calc = GetExtCondCalc();
    if (!each || !calc) return false;
    bool found = false;
    each([&](uint32_t ExternID, bool SpotMarket) {
        if (found || !SpotMarket) return;
        const TExtCondWeather* market = calc->GetWeatherUID(ExternID);
        // Compares through the market's price series: this series matches when it is the prognosis
        // assigned to that one.
        found = market && market->PrognosisID() == UniqueID();
    });
    return found;
}

bool TExtCondWeather::IsIdenticalToDuringMerge(const TExtCondWeather& lOther) const
{
    // A function never counts as identical, since its values follow from formulas that are not
    // compared here.
    if (FSymbol != lOther.FSymbol || FWeatherDataType != wdtTimeseries) return false;
    // With equal counts the loop below can use one index for both series.
    if (FWeatherData.Count() != lOther.FWeatherData.Count()) return false;
    auto same = [](double a, double b) {
        // The tolerance grows with the numbers. For date-times around 45000 it is 4.5e-8 days,
        // about 4 ms; below 1 it stays at 1e-12, so values near zero can still match.
        return std::abs(a - b) <= std::max(1e-12, 1e-12 * std::min(std::abs(a), std::abs(b)));
    };
    const auto &t1 = FWeatherData.Times(), &t2 = lOther.FWeatherData.Times();
    const auto &v1 = FWeatherData.ValuesArray(), &v2 = lOther.FWeatherData.ValuesArray();
    for (size_t i = 0; i < t1.size(); ++i)
        if (!same(t1[i], t2[i]) || !same(v1[i], v2[i])) return false;
    return true;
}

bool TExtCondWeather::UsedInProductionGraphicGraphListIsInitialized() const
{
    // An empty list and one that starts with the marker both count as not set up.
    return FUsedInProductionGraphicGraphList.Count() > 0 &&
           FUsedInProductionGraphicGraphList.GetItem(0) != kGraphListNotSet;
}

namespace {
bool ListHolds(const TLongintAr& L, uint32_t Id)
{
    for (int32_t i = 0; i < L.Count(); ++i)
        if (uint32_t(L.GetItem(i)) == Id) return true;
    return false;
}
}  // namespace

bool TExtCondWeather::UsedInProductionGraphicGraphListOwnGraphIsReferenced() const
{
    // The own list is tried first; after that one mention in the list of any registered series is
    // enough.
    if (ListHolds(FUsedInProductionGraphicGraphList, UniqueID())) return true;
    if (const TExtCondCalc* calc = GetExtCondCalc())
        for (int32_t i = 0; i < calc->GetWeatherCount(); ++i)
            if (ListHolds(calc->GetWeather(i)->FUsedInProductionGraphicGraphList, UniqueID())) return true;
    return false;
}

bool TExtCondWeather::UsedInProductionGraphicGraphListOwnGraphIsVisible() const
{
    // Looks at the own list only, so a graph shown just in another series' picture is referenced
    // but not visible.
    return ListHolds(FUsedInProductionGraphicGraphList, UniqueID());
}

int32_t TExtCondWeather::AGetColor() const
{
    const auto& palette = ExtCondServices().DiagramPalette;
    const std::vector<int32_t> colors = palette ? palette() : std::vector<int32_t>();
    if (colors.empty()) return Color();
    if (const TExtCondCalc* calc = GetExtCondCalc())
        for (int32_t c : colors)
            for (int32_t i = 0; i < calc->GetWeatherCount(); ++i)
                if (calc->GetWeather(i) != this && calc->GetWeather(i)->Color() == c) return c;
    return colors.front();
}

bool TExtCondWeather::FormularsArtOk(bool Silent, const QString& ATestStr) const
{
    // Without a calculation object no formula can be tested, and the formula counts as wrong.
    TExtCondCalc* calc = GetExtCondCalc();
    return calc && calc->FormularsArtOkNew(Silent, ATestStr);
}

bool TExtCondWeather::IllegalIndex(bool FromGetstatus)
{
    // Answers true when the development index cannot be used. Series without development have no
    // index to check. FromGetstatus decides whether the reason is also listed as an error; the
    // answer is the same either way.
    if (!FDevelopingFlag) return false;
    if (FDevelopingIndexID == 0) {
        if (FromGetstatus) ErrorlistAdd(GetDataName(), QStringLiteral("No development index is selected"));
        return true;
    }
    TExtCondCalc* calc = GetExtCondCalc();
    TIndexData* index = calc ? calc->GetIndexDataUID(FDevelopingIndexID) : nullptr;
    if (!index) {
        if (FromGetstatus) ErrorlistAdd(GetDataName(), QStringLiteral("Development index has been deleted from project"));
        return true;
    }
    // Without data there is no period to check, and front() and back() below would have nothing to
    // read.
    if (FWeatherData.Count() == 0) return false;
    const TDateTime first = FWeatherData.Times().front(), last = FWeatherData.Times().back();
    for (int32_t m = 0;; ++m) {
        // Each month is counted from the first date, not from the previous step, so short months
        // do not shift the rest: from 31 January the steps are the end of February and then 31
        // March again.
        const TDateTime t = IncMonth(first, m);
        if (t > last) break;
        if (index->CalcIndexvalues().Value(t) == 0) {
            if (FromGetstatus)
                index->ErrorlistAdd(index->GetDataName(),
                                    QStringLiteral("Zero value found in index. Zero not allowed due to possible "
                                                   "division by zero problem, when extrapolating"));
            return true;
        }
    }
    return false;
}

void TExtCondWeather::HandleDataNameChangeWeatherData(const QString& OldName, const QString& NewName)
{
    if (TExtCondCalc* calc = GetExtCondCalc()) calc->HandleDataNameChangeAllWeatherDataTSF(OldName, NewName);
}

void TExtCondWeather::HandleWeatherDataIdChange(uint32_t, uint32_t, const QString& oldSymbol,
                                                const QString& newSymbol)
{
    // Only functions hold formulas that can name a symbol.
    if (FWeatherDataType != wdtTSFunctions) return;
    SetFuncFormular(RenameSymbolInFormula(FFuncFormular, oldSymbol, newSymbol));
    // The second parameter is a formula only for a conversion table with its box checked;
    // otherwise the text is left as it stands.
    if (FTSFConversionType == tsfcConvTable && FFuncFormular2ParamChecked)
        SetFuncFormular2Param(RenameSymbolInFormula(FFuncFormular2Param, oldSymbol, newSymbol));
    if (FTSFConversionType == tsfcCycle)
        for (QString& line : FPeriodValuesSL) line = RenameSymbolInFormula(line, oldSymbol, newSymbol);
}

QList<TKVBaseData*> TExtCondWeather::GetReferencesToOtherBaseData()
{
    QList<TKVBaseData*> result;
    TExtCondCalc* calc = GetExtCondCalc();
    if (!calc) return result;
    if (FWeatherDataType == wdtTSFunctions) {
        for (int32_t i = 0; i < calc->GetWeatherCount(); ++i) {
            TExtCondWeather* w = calc->GetWeather(i);
            // A series without a symbol cannot be named in a formula and is passed over.
            if (!w->FSymbol.isEmpty() && FormulaUsesSymbol(FFuncFormular, w->FSymbol)) result.append(w);
        }
    } else if (FDevelopingFlag) {
        // A deleted index is no reference.
        if (TIndexData* index = calc->GetIndexDataUID(FDevelopingIndexID)) result.append(index);
    }
    return result;
}

// --- validation -------------------------------------------------------------------------------------------

namespace {
// First character a letter or "_", the others letters, decimal digits or "_"; the
// position of the first that breaks this, -1 when none.
int32_t IllegalSymbolCharacter(const QString& S)
{
    // "TS_1" passes with -1, "2TS" gives 0 because a digit may not lead, and "TS-1" gives 2.
    // Letters of other alphabets are accepted, digits only from 0 to 9. An empty string passes
    // too, so GetStatus tests for it beforehand.
    for (int32_t i = 0; i < S.size(); ++i) {
        const QChar c = S[i];
        const bool digit = c.unicode() >= '0' && c.unicode() <= '9';
        const bool ok = c == QLatin1Char('_') || c.isLetter() || (i > 0 && digit);
        if (!ok) return i;
    }
    return -1;
}

bool SymbolIsReserved(const QString& S)
{
    // Tries the symbol out as a function name in a scratch expression: a name the formula language
    // refuses throws, and that is taken as reserved. The answer thus follows the formula language
    // without a list of words here.
    TKXArtExpression probe;
    try {
        probe.AddUserFunction(S, 1, [](TFormulaCalc&) { return NumberItem(0); });
    } catch (const std::exception&) {
        return true;
    }
    return false;
}

// Compared with a margin, so a marker that was slightly rounded still counts as not set.
bool CoordinateSet(double v) { return std::abs(v - kCoordinateNotSet) > 0.1; }
}  // namespace

// Stops at the first error, so the order matters: symbol, data and names come first, then
// references and formulas, and last the calculated values, which need all the others to be in
// order.
TStatus TExtCondWeather::GetStatus()
{
    if (TKVBaseData::GetStatus() == stError) return stError;
    TExtCondCalc* calc = GetExtCondCalc();
    // An item outside the register, such as a loose copy, is not judged any further.
    if (!calc || calc->UIDToNdxWeather(UniqueID()) < 0) return stOk;
    const QString name = GetDataName();
    auto fail = [&](const QString& text, const QString& detail = QString()) {
        ErrorlistAdd(name, text, detail);
        return stError;
    };
    if (!NameOrSymbolError.isEmpty()) return fail(NameOrSymbolError);
    if (FSymbol.isEmpty()) return fail(QStringLiteral("Symbol string is empty"));
    if (const int32_t bad = IllegalSymbolCharacter(FSymbol); bad >= 0)
        return fail(QStringLiteral("Illegal character in symbol"), QString(FSymbol[bad]));
    if (SymbolIsReserved(FSymbol)) return fail(QStringLiteral("Symbol is reserved word"), FSymbol);
    if (FWeatherDataType == wdtTimeseries && FWeatherData.Count() == 0)
        return fail(QStringLiteral("No data found in time series"));
    // Either both coordinates are set or neither; one alone gives no location.
    if (CoordinateSet(FLatitude) != CoordinateSet(FLongitude))
        return fail(QStringLiteral("Location error: Please check longitude and lattitude"));
    // Only series before this one count: the later of two gets the error.
    int32_t own = -1;
    // Searches by object first and by id second, so the position is right even if another
    // registered series has the same id.
    for (int32_t i = 0; i < calc->GetWeatherCount() && own < 0; ++i)
        if (calc->GetWeather(i) == this) own = i;
    if (own < 0) own = calc->UIDToNdxWeather(UniqueID());
    for (int32_t i = 0; i < own; ++i)
        if (SameText(calc->GetWeather(i)->FSymbol, FSymbol))
            return fail(QStringLiteral("Identical symbols not allowed"), FSymbol);
    for (int32_t i = 0; i < own; ++i)
        if (SameText(calc->GetWeather(i)->GetDataName(), name))
            return fail(QStringLiteral("Identical data names not allowed"), name);
    if (IllegalIndex(true)) return stError;
    // Has to precede the update further down, which gives up on a circular reference without
    // producing data.
    if (!calc->RecursionCheckOK(this))
        return fail(QStringLiteral("Updating error, possibly a circular symbol reference in function"), FFuncFormular);
    if (FWeatherDataType != wdtTSFunctions) return stOk;

    // The test runs on the stored text, while the message shows the formula in the form the user
    // enters.
    if (!FormularsArtOk(true, FFuncFormular))
        return fail(QStringLiteral("Error in function"), FormulaFromStorage(FFuncFormular));
    if (FFuncFormular2ParamChecked && !FormularsArtOk(true, FFuncFormular2Param))
        return fail(QStringLiteral("Error in function. Second parameter"), FormulaFromStorage(FFuncFormular2Param));
    if (FTSFConversionType == tsfcCycle)
        for (const QString& line : FPeriodValuesSL)
            if (!FormularsArtOk(true, line))
                return fail(QStringLiteral("Error in cycle function"), FormulaFromStorage(line));
    // A function that was never calculated is updated now, so asking for the status can take time
    // and change results.
    if (!GetACalcWeatherData(0)) {
        bool failed = false;
        try {
            calc->TimeSeriesUpdate(this);
        } catch (const std::exception&) {
            failed = true;
        }
        // An exception alone is no error here, as long as the first year series exists afterwards.
        if (failed && !GetACalcWeatherData(0))
            return fail(QStringLiteral("No data found in generated time series function"),
                        FormulaFromStorage(FFuncFormular));
    }
    // A division by zero in a formula shows up as an infinite or undefined extreme value, so
    // testing the two ends is enough to find it.
    const double hi = calc->TSMaxValuePlanning(own), lo = calc->TSMinValuePlanning(own);
    if (!std::isfinite(hi) || !std::isfinite(lo))
        return fail(QStringLiteral("Error in function,  infinite value calculated"));
    return stOk;
}

// --- statistics functions of formulas ----------------------------------------------------------------------

namespace {
// The registered series of a formula argument; "Error Message" for an id that names none.
TExtCondWeather& SeriesOfArgument(TExtCondCalc* calc, double ASeriesId)
{
    const int64_t id = Round(ASeriesId);
    // Formula arguments arrive as doubles. Without this test the conversion below would turn a
    // negative or too large number into the id of some other series.
    if (id < 0 || id > int64_t(std::numeric_limits<uint32_t>::max())) throw ERangeError();
    const int32_t ndx = calc ? calc->UIDToNdxWeather(uint32_t(id)) : -1;
    // Reached without a calculation object too, so callers may use calc freely once this function
    // has returned.
    if (ndx < 0) throw Exception(QStringLiteral("Error Message"));
    return *calc->GetWeather(ndx);
}
}  // namespace

double TExtCondWeather::TSStatisticValue(TSStatistic Kind, TKXArtExpression& E, double ASeriesId, double Begin,
                                         double End, TExtCondCalc* Calc)
{
    TExtCondCalc* calc = Calc ? Calc : GetExtCondCalc();
    // Looked up before the test answer below, so a formula with an unknown series fails already
    // when it is tested.
    TExtCondWeather& w = SeriesOfArgument(calc, ASeriesId);
    // Arguments below 1000 are offsets in days from the evaluation time, larger ones are dates. At
    // 45000.5 the pair -1 and 0 means 44999.5 to 45000.5, the 24 hours before.
    if (Begin < 1000) Begin = E.EvalTime() + Begin;
    if (End < 1000) End = E.EvalTime() + End;
    // While a formula is only tested there need not be any results, so a neutral 1 is returned.
    if (E.ecoCalcType() == ectTest) return 1;
    // The year slot follows from the start of the span and also serves a span that runs on into
    // the next year.
    TTimeValue* ts = E.ecoCalcType() == ectDirect ? &w.FCalcWeatherData : w.GetACalcWeatherData(calc->YearNdx(Begin));
    // The year series exists after every update; without one there is nothing to count.
    if (!ts) return 0;
    switch (Kind) {
    case TSStatistic::Mean: return ts->MeanValue(Begin, End);
    case TSStatistic::Min: return ts->MinValuePer(Begin, End);
    case TSStatistic::Max: return ts->MaxValuePer(Begin, End);
    case TSStatistic::Sum: return ts->SumValue(Begin, End);
    }
    return 0;
}

std::array<double, 4> TExtCondWeather::MonthPercentiles(int32_t AYndx, const TTimeValue& Year,
                                                        TDateTime MonthStart, TDateTime MonthEnd, int32_t Pct,
                                                        int32_t Step) const
{
    // Read before the calculation. If the series is replaced meanwhile, the result is stored under
    // the old number and no later search accepts it.
    const uint64_t generation = FCalcGeneration.load(std::memory_order_acquire);
    {
        std::lock_guard<std::mutex> lock(FIntervalsMutex);
        for (const TIntervalsEntry& e : FIntervalsCache)
            if (e.Generation == generation && e.Year == AYndx && e.MonthStart == MonthStart && e.Pct == Pct &&
                e.Step == Step)
                return e.Values;
    }
    // Computed outside the lock: two threads may both compute a month, with one result.
    const TArOfDouble computed = Year.PctValueHourly(MonthStart, MonthEnd, Pct, Step);
    std::array<double, 4> values{};
    // The calculation may deliver fewer than four numbers; the rest then stay 0.
    std::copy_n(computed.begin(), std::min<size_t>(computed.size(), 4), values.begin());
    std::lock_guard<std::mutex> lock(FIntervalsMutex);
    // Entries of other generations can no longer be found and would only take up space.
    std::erase_if(FIntervalsCache, [generation](const TIntervalsEntry& e) { return e.Generation != generation; });
    // A planning period of many years with several percentages stays small enough.
    if (FIntervalsCache.size() >= 1024) FIntervalsCache.clear();
    FIntervalsCache.push_back({generation, AYndx, MonthStart, Pct, Step, values});
    return values;
}

// Divides the month's range of values into N steps and returns the representative value of the
// step that holds the current value. The steps come from percentiles of the month, so the same
// value can fall into different steps in different months.
double TExtCondWeather::IntervalsValue(TKXArtExpression& E, double ASeriesId, double N, double P,
                                       TExtCondCalc* Calc)
{
    TExtCondCalc* calc = Calc ? Calc : GetExtCondCalc();
    TExtCondWeather& w = SeriesOfArgument(calc, ASeriesId);
    const int64_t n = Round(N), p = Round(P);
    if (E.ecoCalcType() == ectTest) return 1;
    const TDateTime t = E.EvalTime();
    // Counted from the first day of the start month, so a calculation that begins on the 15th
    // still gets whole calendar months.
    const TDateTime monthStart = IncMonth(StartOfTheMonth(calc->CalcStartTime()), calc->MonthNdx(t));
    const TDateTime monthEnd = IncMonth(monthStart, 1);
    const int32_t year = calc->YearNdx(t);
    const TTimeValue* ts = w.GetACalcWeatherData(year);
    if (!ts) return 0;
    const double v = ts->Value(t);
    TProjectIDCalc* pid = GetProjectIDCalc();
    TProjectID* data = pid ? pid->GetData() : nullptr;
    // Without project data a period of 60 is used.
    const int32_t step = data ? data->CalcPeriodLengthForCalculation() : 60;
    const std::array<double, 4> pct = w.MonthPercentiles(year, *ts, monthStart, monthEnd, int32_t(p), step);
    const double U = pct[0], X = pct[1], L = pct[2], M = pct[3];
    // Zero steps have no width, and the division below would fail; the upper threshold is the
    // answer.
    if (n == 0) return U;
    // With U = 100, L = 20 and n = 4 the step is 20 and the thresholds are 100, 80, 60, 40 and 20,
    // followed by M.
    const double s = (U - L) / double(n);
    // Thresholds T0 = U .. Tn = L, Tn+1 = M with their representative values.
    auto threshold = [&](int64_t i) { return i <= n ? U - double(i) * s : M; };
    auto representative = [&](int64_t i) {
        // The outer steps are open-ended, so their value is held to half a step beyond the
        // threshold. With U = 100, s = 20 and X = 130 the middle would be 115, and 110 is
        // returned.
        if (i == 0) return std::min((X + U) / 2, U + s / 2);
        if (i <= n) return (threshold(i - 1) + threshold(i)) / 2;
        return std::max(M, L - s / 2);
    };
    // Runs from the highest threshold down and stops at the first one reached. With the thresholds
    // 100, 80, 60 a value of 75 stops at 60 and returns (80 + 60) / 2 = 70.
    for (int64_t j = 0; j <= n + 1; ++j)
        if (v >= threshold(j)) return representative(j);
    // Reached by values below the last threshold, M.
    return 0;
}

// --- unit-level --------------------------------------------------------------------------------------------

TDateTime ExtCondCalcStart()
{
    // Gives 0 without a calculation object, the same fallback the constructor uses.
    TExtCondCalc* calc = GetExtCondCalc();
    return calc ? calc->CalcStartTime() : 0;
}

}  // namespace kx
