/*
 * Common base of the storage units: it keeps the content formulas, site, availability and display
 * settings, and supplies the series and result slots a calculation works with. Formula texts are
 * evaluated through expressions built on demand, with the weather symbols and the storage
 * variables added first. Series over a window take their time points from ChangeTimes and their
 * values from a callback, so capacity and loss series share one grid. InitializeResultArray has to
 * size the result arrays before yearly series can be stored. The free Storage functions at the top
 * read project, settings and calculation period and fall back to fixed values when these are
 * absent.
 */
#include "units/StStorageBaseData.h"

#include <QtCore/QCoreApplication>
#include <cmath>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelsData.h"
#include "sites/KXPropertyAttributes.h"
#include "sites/SitesDataCalc.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"
#include "units/StorageDataCalc.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TStStorageBaseData, TPeriodRestrictedEUnitData)

std::function<void(TStStorageBaseData&)> OnStoragePreSetData;
std::function<void(TStStorageBaseData&)> OnStoragePostSetData;

// --- shared helpers ------------------------------------------------------------------------------------

TProjectID* StorageProjectID()
{
    // Null while there is no project calculation; the callers below treat that as no module
    // selected or use their default.
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid ? pid->GetData() : nullptr;
}

// Operational from and to dates matter only with the budget or investment module; InOperation
// ignores them otherwise.
bool StorageOperationalPeriodCounts()
{
    const TProjectID* p = StorageProjectID();
    return p && (p->BudgetModuleSelected() || p->InvestModuleSelected());
}

// True only if the operation module stands alone. If budget, investment or design is selected as
// well, the result is false and GetStatus skips the content formulas.
bool StorageOperationModuleSelected()
{
    const TProjectID* p = StorageProjectID();
    return p && !p->BudgetModuleSelected() && !p->InvestModuleSelected() && !p->DesignModuleSelected() &&
           p->OperationModuleSelected();
}

// Without a calculation the start is 0, and ChangeTimes then lays its grid from time 0.
TDateTime StorageCalcStart()
{
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->CalcStartTime() : 0;
}

TDateTime StorageCalcEnd()
{
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->CalcEndTime() : 0;
}

int32_t StorageCalcStepMinutes()
{
    const TProjectID* p = StorageProjectID();
    const int32_t m = p ? p->CalcPeriodLengthMinutes() : 60;
    // The result has to stay positive: ChangeTimes divides by the step and advances by it, so a
    // step of 0 would never reach the end of its window.
    return m > 0 ? m : 60;
}

// The registered hook replaces the weather setup rather than adding to it; the direct call serves
// when no hook is set.
void StorageSetupExtCond(TKXArtExpression& Expr)
{
    if (const auto& setup = SitesServices().CreateVariableListExternCond)
        setup(Expr);
    else if (TExtCondCalc* ext = GetExtCondCalc())
        ext->SetupFormularsWeather2(Expr);
}

QString StorageNumberText(double Value)
{
    return FloatToStr(Value);
}

// The member pointer picks the settings text to read. Missing settings and an empty text both lead
// to the fallback, so callers get a usable unit.
QString StorageSettingUnit(QString TSettings::*Field, const char* Fallback)
{
    const TSettings* s = Settings();
    const QString v = s ? s->*Field : QString();
    return v.isEmpty() ? QString::fromLatin1(Fallback) : v;
}

double StorageConvert(double Value, const QString& FromUnit, const QString& ToUnit)
{
    // Equal names return before the unit lookup, so a value in a unit the conversion does not know
    // still passes through unchanged.
    if (FromUnit.compare(ToUnit, Qt::CaseInsensitive) == 0) return Value;
    try {
        return Convert(Value, KXConvType(FromUnit), KXConvType(ToUnit));
    } catch (const std::exception&) {
        // A failed conversion is logged and gives 0, which a caller cannot tell from a real zero.
        SitesCalcLogWarning(QStringLiteral("Conversion error: %1 %2").arg(FromUnit, ToUnit));
        return 0;
    }
}

namespace {

QString StorageBaseText(const char* S)
{
    return QCoreApplication::translate("StStorageBaseData", S);
}

}  // namespace

// --- streamed properties --------------------------------------------------------------------------------

void TStStorageBaseData::DeclareProperties(TPropertyDecl<TStStorageBaseData>& p)
{
    using T = TStStorageBaseData;
    p.Prop("DemandType", &T::FDemandType, &T::SetDemandType);
    p.Prop("NonAvailableTimes", &T::FNonAvailTimes);
    // An older numeric form of the content, read but not stored. The setter turns the number into
    // a formula text, so from then on it lives in PrimoStorageEx; the getter's 0 is just a
    // placeholder.
    p.Prop("PrimoStorage", [](const T&) { return 0.0; }, &T::SetPrimoStorage).Stored(false);
    p.Prop("UltimoStorage", [](const T&) { return 0.0; }, &T::SetUltimoStorage).Stored(false);
    p.Prop("StorageUtilization", &T::FStorageUtilization, &T::SetStorageUtilization);
    p.Prop("IncludeLoss", &T::FIncludeLoss, &T::SetIncludeLoss);
    p.Prop("MinStorageCapPct", [](const T& o) { return o.GetMinStorageCapPct(); }, &T::SetMinStorageCapPct);
    p.Prop("SiteID", &T::GetSiteID, &T::SetSiteID);
    p.Object("MStorageLoss", [](T& o) { return &o.GetMStorageLoss(); });
    p.Prop("PrimoStorageEx", &T::FPrimoStorageEx, &T::SetPrimoStorageEx);
    p.Prop("UltimoStorageEx", &T::FUltimoStorageEx, &T::SetUltimoStorageEx);
    p.Prop("VisibleInProductionGraphic", &T::FVisibleInProductionGraphic, &T::SetVisibleInProductionGraphic);
    p.Prop("VisibleInProductionGraphic2", &T::FVisibleInProductionGraphic2, &T::SetVisibleInProductionGraphic2);
    p.Prop("UserDefinedStorage", &T::FUserDefinedStorage, &T::SetUserDefinedStorage);
    p.Prop("CapacityUnitStr", &T::FCapacityUnitStr, [](T& o, const QString& v) { o.SetCapacityUnitStr(v); })
        .Marker(EnergyUnitAttr);
    // Derived from the capacity unit, so the setter swallows whatever value is read.
    p.Prop("PowerUnitStr", &T::PowerUnitStr, [](T&, const QString&) {}).Stored(false);
    // The optimisation values are bound directly to their fields, so reading them runs no setter
    // and marks no calculation change.
    p.Prop("OptiUsed", &T::FOptiUsed, &T::FOptiUsed);
    p.Prop("OptiLifeTime", &T::FOptiLifeTime, &T::FOptiLifeTime);
    p.Prop("OptiUpperValue", &T::FOptiUpperValue, &T::FOptiUpperValue);
    p.Prop("OptiSpecInvestmentPerUnit", &T::FOptiSpecInvestmentPerUnit, &T::FOptiSpecInvestmentPerUnit);
    p.Prop("OptiResultSize", &T::FOptiResultSize, &T::FOptiResultSize);
}

// --- life cycle -------------------------------------------------------------------------------------------

TStStorageBaseData::TStStorageBaseData() : FNonAvailTimes(std::make_unique<TNonAvailableTimesData>(this))
{
    // Both contents start as formulas, not numbers, so they are evaluated whenever they are asked
    // for.
    FPrimoStorageEx = QStringLiteral("MinContent(_)");
    FUltimoStorageEx = QStringLiteral("MinContent(_)");
    FeuAsStr = StorageSettingUnit(&TSettings::euElectricityStr, "MWh");
    FCapacityUnitStr = FeuAsStr;
    FpuAsStr = StorageSettingUnit(&TSettings::puElectricityStr, "MW");
    // A new storage goes to the active site. Writing the field directly avoids SetSiteID and its
    // change marking.
    if (const TSitesDataCalc* sites = GetSitesDataCalc()) FSiteID = sites->GetActiveSiteID();
}

TStStorageBaseData::~TStStorageBaseData() = default;

// The hook may be empty, in which case nothing happens. It receives the object itself and may
// change it.
void TStStorageBaseData::PreSetData()
{
    if (OnStoragePreSetData) OnStoragePreSetData(*this);
}

void TStStorageBaseData::PostSetData()
{
    if (OnStoragePostSetData) OnStoragePostSetData(*this);
}

void TStStorageBaseData::GetDeprecatedDataPropertyNames(QStringList& SL) const
{
    // The base class adds its names first, so the list holds the inherited names as well.
    TPeriodRestrictedEUnitData::GetDeprecatedDataPropertyNames(SL);
    SL << QStringLiteral("PowerUnit");
}

// Copies the part that lies below this class: fuel, restriction record and base fields. AssignTo
// ends with it.
void TStStorageBaseData::AssignStorageRootTo(TStStorageBaseData& Dest) const
{
    Dest.SetFuelId(FuelId());
    RestrictionRecord().AssignTo(Dest.RestrictionRecord());
    AssignBaseFieldsTo(Dest);
}

void TStStorageBaseData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TStStorageBaseData*>(&Dest);
    // A destination that is no storage is left to the base class, and none of the storage fields
    // are copied.
    if (!d) {
        TPeriodRestrictedEUnitData::AssignTo(Dest);
        return;
    }
    // Fields are written directly, past the setters, so the copy itself does not trigger their
    // change marking.
    d->FDemandType = FDemandType;
    d->FNonAvailTimes->Assign(*FNonAvailTimes);
    // The owner is set after Assign, so the periods belong to the destination and not to the
    // source.
    d->FNonAvailTimes->SetDataOwner(d);
    d->FPrimoStorageEx = FPrimoStorageEx;
    d->FUltimoStorageEx = FUltimoStorageEx;
    d->FIncludeLoss = FIncludeLoss;
    d->FMinStorageCapPct = FMinStorageCapPct;
    // Stores the resolved site, not the raw field. If the source points to a site that is gone,
    // the copy gets the first existing site's id.
    d->FSiteID = GetSiteID();
    // The const_cast is needed because GetMStorageLoss is not callable on a const object; the
    // source is only read.
    d->GetMStorageLoss().Assign(const_cast<TStStorageBaseData*>(this)->GetMStorageLoss());
    d->FUserDefinedStorage = FUserDefinedStorage;
    d->FOptiLifeTime = FOptiLifeTime;
    d->FOptiSpecInvestmentPerUnit = FOptiSpecInvestmentPerUnit;
    d->FOptiUpperValue = FOptiUpperValue;
    d->FOptiUsed = FOptiUsed;
    d->FStorageUtilization = FStorageUtilization;
    d->FCapacityUnitStr = FCapacityUnitStr;
    d->FVisibleInProductionGraphic = FVisibleInProductionGraphic;
    d->FVisibleInProductionGraphic2 = FVisibleInProductionGraphic2;
    AssignStorageRootTo(*d);
}

// --- setters ------------------------------------------------------------------------------------------

void TStStorageBaseData::SetDemandType(TDemandType Value) { StoreCalc(FDemandType, Value); }
void TStStorageBaseData::SetPrimoStorageEx(const QString& Value) { StoreCalc(FPrimoStorageEx, Value); }
void TStStorageBaseData::SetUltimoStorageEx(const QString& Value) { StoreCalc(FUltimoStorageEx, Value); }
// Keeps one representation: a number becomes the text of a constant formula and takes the same
// path as a formula.
void TStStorageBaseData::SetPrimoStorage(double Value) { SetPrimoStorageEx(StorageNumberText(Value)); }
void TStStorageBaseData::SetUltimoStorage(double Value) { SetUltimoStorageEx(StorageNumberText(Value)); }
void TStStorageBaseData::SetStorageUtilization(float Value) { StoreCalc(FStorageUtilization, Value); }
void TStStorageBaseData::SetIncludeLoss(bool Value) { StoreCalc(FIncludeLoss, Value); }
void TStStorageBaseData::SetMinStorageCapPct(double Value) { StoreCalc(FMinStorageCapPct, Value); }
void TStStorageBaseData::SetUserDefinedStorage(bool Value) { StoreCalc(FUserDefinedStorage, Value); }

// Affects the drawing only, so it marks a graphical change and leaves the calculation results
// valid.
void TStStorageBaseData::SetVisibleInProductionGraphic(bool Value)
{
    if (FVisibleInProductionGraphic == Value) return;
    FVisibleInProductionGraphic = Value;
    SetGraphicalChanged(true);
}

void TStStorageBaseData::SetVisibleInProductionGraphic2(bool Value)
{
    if (FVisibleInProductionGraphic2 == Value) return;
    FVisibleInProductionGraphic2 = Value;
    SetGraphicalChanged(true);
}

void TStStorageBaseData::SetSiteID(uint32_t Value)
{
    if (FSiteID == Value) return;
    // Zero means not placed yet. Going from 0 to 5 marks nothing, while going from 5 to 7 moves
    // the storage and marks a calculation change.
    const bool placed = FSiteID != 0;
    FSiteID = Value;
    // Placing a new item on a site is no calculation change.
    if (placed) SetCalcChanged(true);
}

// Returns the stored id if that site exists, otherwise the first site's. With sites 3 and 7, a
// stored 7 gives 7, while 9 and 0 both give 3. The field itself is not corrected. Without a site
// list, or with an empty one, the stored id comes back as it is.
uint32_t TStStorageBaseData::GetSiteID() const
{
    TKVMain* m = CurrentKVMain();
    TKVSubData* sites = m ? m->SubDataById(ridSitesDataCalc) : nullptr;
    if (!sites) return FSiteID;
    uint32_t first = 0;
    bool any = false;
    for (int32_t i = 0; i < sites->SubData().Count(); ++i) {
        const TKVBaseData* s = sites->SubData().Items(i).BaseData();
        if (!s) continue;
        // A separate flag marks the first site found, because entries without data are skipped and
        // the first one need not be at index 0.
        if (!any) first = s->UniqueID();
        any = true;
        if (FSiteID != 0 && s->UniqueID() == FSiteID) return FSiteID;
    }
    return any ? first : FSiteID;
}

QString TStStorageBaseData::PowerUnitStr() const
{
    // The fuel data decides the power unit if present; the general helper is the fallback.
    if (const TFuels* f = GetFuelData()) return f->GetPowerUnitFromEnergyUnit(FCapacityUnitStr);
    return PowerUnitOfEnergyUnit(FCapacityUnitStr);
}

// Reads the settings at each call, so it follows a later change there, unlike the unit texts taken
// over once in the constructor.
TConvType TStStorageBaseData::euStorageBDUnitOfSettings() const
{
    return KXConvType(StorageSettingUnit(&TSettings::euElectricityStr, "MWh"));
}

TConvType TStStorageBaseData::puStorageBDUnit() const
{
    return KXConvType(StorageSettingUnit(&TSettings::puElectricityStr, "MW"));
}

// --- validation --------------------------------------------------------------------------------------------

TStatus TStStorageBaseData::GetStatus()
{
    // A lesser result of the base check is kept and returned if nothing below fails.
    TStatus result = TPeriodRestrictedEUnitData::GetStatus();
    if (result == stError) return result;
    if (!NameOrSymbolError.isEmpty()) {
        ErrorlistAdd(NameOrSymbolError);
        return stError;
    }
    // Both formulas are checked even if the first fails, so the user sees both messages at once.
    if (StorageOperationModuleSelected()) {
        if (!PrimoStorageFormularOK(true)) {
            ErrorlistAdd(GetDataName(), StorageBaseText("Error in function defining primo storage content"));
            result = stError;
        }
        if (!UltimoStorageFormularOK(true)) {
            ErrorlistAdd(GetDataName(), StorageBaseText("Error in function defining ultimo storage content"));
            result = stError;
        }
    }
    return result;
}

// --- operation and contents ---------------------------------------------------------------------------------

bool TStStorageBaseData::InOperation(TDateTime Time, bool IncludeNonAvail) const
{
    if (StorageOperationalPeriodCounts()) {
        // The period is half open: from belongs to it and to does not, so a storage that ends at
        // the moment another begins never overlaps it. A date of 0 leaves that side open.
        const TDateTime from = GetOperationalFrom(), to = GetOperationalTo();
        if (from > 0 && Time < from) return false;
        if (to > 0 && Time >= to) return false;
    }
    return !(IncludeNonAvail && FNonAvailTimes->IsTimeInNonAvailPeriod(Time));
}

double TStStorageBaseData::CalcFormular(TDateTime dt, const QString& AEvalstr, bool ADirectFlag)
{
    // An empty formula counts as the number 0 and not as an error.
    const QString text = AEvalstr.isEmpty() ? QStringLiteral("0") : AEvalstr;
    TKXArtExpression expr;
    StorageSetupExtCond(expr);
    // The variables and the data object must be in place before Test, or a formula using them
    // would be rejected.
    TStorageDataCalc::AddVariablesStorageContentFormula(expr);
    expr.SetDataObj(this);
    expr.SetSilent(true);
    // A formula that does not pass gives 0 silently. GetStatus is where the user gets to see the
    // error, so a caller here cannot tell it from an empty storage.
    if (!expr.Test(dt, text)) return 0;
    expr.SetecoCalcType(ADirectFlag ? ectDirect : ectNone);
    try {
        return expr.ComputeStrN(dt, text);
    } catch (const std::exception&) {
        return 0;
    }
}

// Sets up the expression as CalcFormular does, so a formula that passes here finds the same
// symbols when it is computed.
bool TStStorageBaseData::FormularOK(const QString& AEvalstr, bool ASilent)
{
    TKXArtExpression expr;
    StorageSetupExtCond(expr);
    TStorageDataCalc::AddVariablesStorageContentFormula(expr);
    expr.SetDataObj(this);
    expr.SetSilent(ASilent);
    try {
        return expr.Test(AEvalstr.isEmpty() ? QStringLiteral("0") : AEvalstr);
    } catch (const std::exception&) {
        return false;
    }
}

double TStStorageBaseData::GetPrimoStorage(TDateTime dt, bool ADirectFlag)
{
    // Times are in days, so 1e-9 is about 0.09 milliseconds. It moves the evaluation just past dt,
    // so a value that changes exactly at dt is taken from the period that begins there. The step
    // is still far above the spacing of doubles at day numbers around 45000, about 7e-12.
    return CalcFormular(dt + 1e-9, FPrimoStorageEx, ADirectFlag);
}

// Evaluated exactly at dt, without the shift used for the primo content.
double TStStorageBaseData::GetUltimoStorage(TDateTime dt)
{
    return CalcFormular(dt, FUltimoStorageEx, false);
}

// Only the symbol names matter here, since the formulas refer to series by symbol; the two ids are
// unused. The fields are written directly, without the setters.
void TStStorageBaseData::HandleWeatherDataIdChange(uint32_t, uint32_t, const QString& oldSymbol,
                                                   const QString& newSymbol)
{
    FPrimoStorageEx = RenameSymbolInFormula(FPrimoStorageEx, oldSymbol, newSymbol);
    FUltimoStorageEx = RenameSymbolInFormula(FUltimoStorageEx, oldSymbol, newSymbol);
}

bool TStStorageBaseData::SymbolUsed(const QString& S) const
{
    return FormulaUsesSymbol(FPrimoStorageEx, S) || FormulaUsesSymbol(FUltimoStorageEx, S);
}

// Appends to CT without clearing it. The window's start comes first, the end is left out, and an
// empty or reversed window adds nothing.
void TStStorageBaseData::ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const
{
    if (EndTime <= StartTime) return;
    CT.push_back(StartTime);
    const TDateTime origin = StorageCalcStart();
    const double step = StorageCalcStepMinutes() / 1440.0;
    // The first grid point after the window's start, then every step before its end.
    int64_t k = int64_t(std::floor((StartTime - origin) / step)) + 1;
    // A window that starts before the calculation gets no grid points before the origin; the next
    // point after its start is the origin itself.
    if (k < 0) k = 0;
    for (;; ++k) {
        const TDateTime t = origin + double(k) * step;
        if (t >= EndTime) break;
        // Rounding can put the first grid point on the start, which is already in the list; the
        // test prevents a double entry.
        if (t > StartTime) CT.push_back(t);
    }
}

// --- series over a window -----------------------------------------------------------------------------------

void TStStorageBaseData::FillWindowSeries(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV,
                                          const std::function<double(TDateTime)>& Value) const
{
    // The target is emptied first, so an empty window gives an empty series and not the old
    // values.
    TV.Clear();
    TDateTimeAr times;
    ChangeTimes(lStartTime, lEndTime, times);
    for (TDateTime t : times) TV.InsertTimeValue(t, Value(t));
}

// The short form counts non-available periods.
void TStStorageBaseData::StorageCapacityTimeSeries(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV)
{
    StorageCapacityTimeSeries(lStartTime, lEndTime, true, TV);
}

void TStStorageBaseData::StorageCapacityTimeSeries(TDateTime lStartTime, TDateTime lEndTime, bool ANonAvailability,
                                                   TTimeValue& TV)
{
    FillWindowSeries(lStartTime, lEndTime, TV, [&](TDateTime t) { return StorageCapacity(t, ANonAvailability); });
}

void TStStorageBaseData::StorageCapacityTimeSeries(int32_t aYearNdx, TTimeValue& TV)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) {
        TV.Clear();
        return;
    }
    const TDateTime b = ext->YearNdxToTime(aYearNdx);
    // A year ends after 12 months or with the calculation, whichever comes first. If the
    // calculation ends before the year begins, the window is reversed and the series stays empty.
    const TDateTime e = std::min(ext->CalcEndTime(), IncMonth(b, 12));
    StorageCapacityTimeSeries(b, e, TV);
}

void TStStorageBaseData::LossAtFullTimeSeries(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV)
{
    // One expression is set up for the whole series and handed to each point, which saves building
    // the variable list again at every time step. It lives until FillWindowSeries returns, so the
    // callback may keep using it.
    TKXArtExpression expr;
    StorageSetupExtCond(expr);
    TStorageDataCalc::AddVariablesToLossFormula(expr);
    expr.SetDataObj(this);
    FillWindowSeries(lStartTime, lEndTime, TV, [&](TDateTime t) { return LossAtFullStorageValue(t, &expr); });
}

void TStStorageBaseData::LossAtEmptyTimeSeries(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV)
{
    TKXArtExpression expr;
    StorageSetupExtCond(expr);
    TStorageDataCalc::AddVariablesToLossFormula(expr);
    expr.SetDataObj(this);
    FillWindowSeries(lStartTime, lEndTime, TV, [&](TDateTime t) { return LossAtEmptyStorageValue(t, &expr); });
}

// --- results --------------------------------------------------------------------------------------------------

void TStStorageBaseData::InitializeResultArray(int32_t NMonth)
{
    // At least one month slot is made, even for a count of 0.
    const int32_t n = std::max(NMonth, 1);
    GetMStorageLoss().SetCount(n);
    GetMStorageLoss().Clear();
    FMStorageLoss.SetCount(n);
    FMStorageLoss.Clear();
    FLastContent.SetCount(n);
    FLastContent.Clear();
    // One slot for each year begun: 12 months give 1, 13 give 2. For 0 months, -1 / 12 truncates
    // to 0 and one slot remains.
    const size_t yearSlots = size_t((NMonth - 1) / 12 + 1);
    // Clearing before resizing destroys the series of the previous calculation; resizing alone
    // would keep them. The new slots are null, and pointers handed out earlier become invalid.
    FAStorageContent.clear();
    FAStorageContent.resize(yearSlots);
    FAStorageLoss.clear();
    FAStorageLoss.resize(yearSlots);
}

// Null means that the arrays are not set up or that the year has no series yet. The object keeps
// ownership of what it returns.
TTimeValue* TStStorageBaseData::GetAStorageContentTimeSeries(int32_t Year) const
{
    if (FAStorageContent.empty()) return nullptr;
    if (Year < 0 || Year >= int32_t(FAStorageContent.size())) throw ERangeError(QStringLiteral("Range check error"));
    return FAStorageContent[size_t(Year)].get();
}

void TStStorageBaseData::SetAStorageContentTimeSeries(int32_t Year, TTimeValue* Value)
{
    if (Year < 0 || Year >= int32_t(FAStorageContent.size())) throw ERangeError(QStringLiteral("Range check error"));
    // Takes ownership of Value and deletes the previous series. Setting the same pointer again
    // must be skipped, as reset would delete the series and keep a dangling pointer.
    if (FAStorageContent[size_t(Year)].get() != Value) FAStorageContent[size_t(Year)].reset(Value);
}

// Unlike the content getter, this one has no case for empty arrays: before InitializeResultArray
// it throws for year 0 too.
TTimeValue* TStStorageBaseData::GetAStorageLossTimeSeries(int32_t Year) const
{
    if (Year < 0 || Year >= int32_t(FAStorageLoss.size())) throw ERangeError(QStringLiteral("Range check error"));
    return FAStorageLoss[size_t(Year)].get();
}

void TStStorageBaseData::SetAStorageLossTimeSeries(int32_t Year, TTimeValue* Value)
{
    if (Year < 0 || Year >= int32_t(FAStorageLoss.size())) throw ERangeError(QStringLiteral("Range check error"));
    if (FAStorageLoss[size_t(Year)].get() != Value) FAStorageLoss[size_t(Year)].reset(Value);
}

// --- lookups -------------------------------------------------------------------------------------------------

bool TStStorageBaseData::AtSite(int32_t aSiteNdx) const
{
    // -1 stands for all sites. Other indexes are compared with the resolved site, so a storage
    // whose own site is gone is found at the first site.
    if (aSiteNdx == -1) return true;
    const TSitesDataCalc* sites = GetSitesDataCalc();
    return sites && sites->SiteNdxToUID(aSiteNdx) == GetSiteID();
}

bool TStStorageBaseData::IsData(int32_t aSiteNdx, TDemandType aDemandType, bool aOnlySimple) const
{
    return FDemandType == aDemandType && (!aOnlySimple || FIsSimpleEnergyStorage) && AtSite(aSiteNdx);
}

// The flag is ignored here; fuel and site alone decide.
bool TStStorageBaseData::IsData(int32_t aSiteNdx, uint32_t aFuelId, bool) const
{
    return FuelId() == aFuelId && AtSite(aSiteNdx);
}

bool TStStorageBaseData::IsData(int32_t aSiteNdx, const QString& aDataClassName) const
{
    return ClassName() == aDataClassName && AtSite(aSiteNdx);
}

double TStStorageBaseData::LossValue(TDateTime dt, TKXArtExpression* AArtExpr, const QString& Formula)
{
    // Without losses switched on the formula is not even looked at.
    if (!IncludeLoss()) return 0;
    if (AArtExpr) AArtExpr->SetEvalStr(Formula);
    // A time of 0 means that no particular moment is meant and skips the availability test. At
    // other times a storage out of operation has no loss.
    if (dt != 0 && !InOperation(dt, true)) return 0;
    try {
        // The caller's expression must already carry the loss variables, as in the loss series; it
        // is computed without a prior Test. Its data object is set again, so one expression can
        // serve several storages.
        if (AArtExpr) {
            AArtExpr->SetDataObj(this);
            return AArtExpr->ComputeStrN(dt, Formula);
        }
        // Without a caller's expression a temporary one is built and tested for this single value,
        // which is costly in a loop.
        TKXArtExpression expr;
        StorageSetupExtCond(expr);
        expr.SetDataObj(this);
        TStorageDataCalc::AddVariablesToLossFormula(expr);
        expr.SetSilent(true);
        if (!expr.Test(dt, Formula)) return 0;
        expr.SetecoCalcType(ectNone);
        return expr.ComputeStrN(dt, Formula);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace kx
