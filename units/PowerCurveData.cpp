/*
 * Keeps the operating data of an energy unit: a state owns a curve, whose points hold nine fixed
 * columns and a list of entries per energy type with input and output cells, given as numbers or
 * formula texts. Property declarations tie the fields to their stream keys, and setters raise a
 * changed flag kept separately by cells, points and states. Compiled expressions and looked-up
 * units sit beside the texts and are not copied with them, so a copied point needs both built
 * again. The state answers questions about its curve by scanning it, and follows references
 * between units to detect circular dependencies.
 */
#include "units/PowerCurveData.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

#include "document/KVMain.h"
#include "document/Setting.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/UnitsServices.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TPowerCurveElement, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TenergyType, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TPowerCurve, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TNonOperTimes, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TOperState, TPersistent)

namespace {
// Both arguments deduce V, so the field and the value must have the same type. An equal value
// leaves Changed untouched, and a NaN counts as different each time.
template <class V>
void StoreCurveValue(V& Field, const V& Value, bool& Changed)
{
    if (Field == Value) return;
    Field = Value;
    Changed = true;
}
}  // namespace

bool PowerCellCanBeUsed(const QString& StoredEx, double Value)
{
    // The text counts whether or not the cell uses its formula, and only the exact text "0" stands
    // for nothing: "0.0" makes the cell usable. With an empty text or "0" the number decides, and
    // it must be above 0, so a negative number does not count.
    return (!StoredEx.isEmpty() && StoredEx != QLatin1String("0")) || Value > 0;
}

bool IdListHoldsId(const TLongWordAr& L)
{
    // A list without ids may still hold a single 0, which is how RebuildIdList leaves it, so the
    // count alone does not tell.
    for (int32_t i = 0; i < L.Count(); ++i)
        if (L[i] != 0) return true;
    return false;
}

bool IdListHoldsId(const TLongintAr& L)
{
    return !L.NullArray();
}

// --- the cell ------------------------------------------------------------------------------------

void TPowerCurveElement::DeclareProperties(TPropertyDecl<TPowerCurveElement>& p)
{
    using T = TPowerCurveElement;
    p.Prop("ColWidth", &T::FColWidth, &T::SetColWidth);
    p.Prop("pcIndex", &T::FpcIndex, &T::SetpcIndex);
    // Not written to the stream; the constructor of TenergyType sets it for the input cell.
    p.Prop("isInput", &T::FisInput, &T::SetisInput).Stored(false);
    p.Prop("UsepuAsString", &T::FUsepuAsString, &T::SetUsepuAsString);
    p.Prop("puAsString", &T::FpuAsString, &T::SetpuAsString);
    p.Prop("UseEX", &T::FUseEX, &T::SetUseEX);
    p.Prop("Value", &T::FValue, &T::SetValue);
    // The getter is GetValueEx, not the stored text: a cell that does not use its formula yields
    // its number as text.
    p.Prop("ValueEx", &T::GetValueEx, &T::SetValueEx);
}

void TPowerCurveElement::SetpuAsString(const QString& Value) { StoreCurveValue(FpuAsString, Value, FLChanged); }
void TPowerCurveElement::SetUseEX(bool Value) { StoreCurveValue(FUseEX, Value, FLChanged); }
void TPowerCurveElement::SetValue(double Value) { StoreCurveValue(FValue, Value, FLChanged); }
void TPowerCurveElement::SetValueEx(const QString& Value) { StoreCurveValue(FValueEx, Value, FLChanged); }
void TPowerCurveElement::SetUsepuAsString(bool Value) { StoreCurveValue(FUsepuAsString, Value, FLChanged); }

QString TPowerCurveElement::GetValueEx() const
{
    // With UseEX off, a value of 2.5 reads as its number text even when a formula is stored. A
    // value of 0 reads as "0", the text PowerCellCanBeUsed takes as nothing. StoredValueEx is the
    // way to the formula itself.
    return FUseEX ? FValueEx : FloatToStr(FValue);
}

void TPowerCurveElement::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TPowerCurveElement*>(&Dest);
    if (!d) {
        TPersistent::AssignError(this);
    }
    // Copying through the setters marks the target only where something differs. Column width,
    // index, input flag and compiled expression are left as the target has them.
    d->SetUsepuAsString(FUsepuAsString);
    d->SetpuAsString(FpuAsString);
    d->SetUseEX(FUseEX);
    d->SetValue(FValue);
    d->SetValueEx(FValueEx);
}

// --- the energy-type entry ---------------------------------------------------------------------------

void TenergyType::DeclareProperties(TPropertyDecl<TenergyType>& p)
{
    using T = TenergyType;
    p.Prop("eName", &T::FeName, &T::SeteName);
    p.Prop("eType", &T::FeType, &T::SeteType);
    p.Prop("Input", &T::FInput);
    p.Prop("Output", &T::FOutput);
    p.Prop("MProd", &T::FMProd);
    p.Prop("MCons", &T::FMCons);
    p.Prop("MProdPeak", &T::FMProdPeak);
    p.Prop("MConsPeak", &T::FMConsPeak);
    p.Prop("MProdCap", &T::FMProdCap);
    p.Prop("MConsCap", &T::FMConsCap);
}

TenergyType::TenergyType()
{
    // The flag is neither streamed nor copied by AssignTo, so it has to be set on construction.
    FInput.SetisInput(true);
}

void TenergyType::SeteName(const QString& Value) { StoreCurveValue(FeName, Value, FLChanged); }
void TenergyType::SeteType(const QString& Value) { StoreCurveValue(FeType, Value, FLChanged); }

void TenergyType::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TenergyType*>(&Dest);
    if (!d) TPersistent::AssignError(this);
    d->SeteName(FeName);
    d->SeteType(FeType);
    d->FpuAsString = FpuAsString;
    d->FInput.Assign(FInput);
    d->FOutput.Assign(FOutput);
    d->FMProd.Assign(FMProd);
    d->FMCons.Assign(FMCons);
    d->FMProdPeak.Assign(FMProdPeak);
    d->FMConsPeak.Assign(FMConsPeak);
    d->FMProdCap.Assign(FMProdCap);
    d->FMConsCap.Assign(FMConsCap);
}

TenergyType* TEnergyTypesColl::getItemByTypeName(const QString& Name)
{
    // The first entry with exactly this name, case included. The pointer refers to the
    // collection's own item, so it is of use only while that item exists.
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).eName() == Name) return &Items(i);
    return nullptr;
}

TPowerCurveElement* TEnergyTypesColl::getInputelementByType(const QString& Name)
{
    // Searches from the end, so the last of several entries with one name wins, while
    // getItemByTypeName returns the first. With two entries "Gas" at 0 and 1 this gives the input
    // cell of 1.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i).eName() == Name) return &Items(i).Input();
    return nullptr;
}

TPowerCurveElement* TEnergyTypesColl::getOutputelementByType(const QString& Name)
{
    // Backwards like getInputelementByType, so both pick their cell from the same entry.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i).eName() == Name) return &Items(i).Output();
    return nullptr;
}

bool TEnergyTypesColl::CanUseThisInputType(const QString& Name) const
{
    // Names match without regard to case, and the search goes on past an entry whose cell is
    // unusable, so one usable duplicate is enough.
    for (int32_t i = 0; i < Count(); ++i) {
        const TenergyType& e = Items(i);
        if (e.eName().compare(Name, Qt::CaseInsensitive) == 0 &&
            PowerCellCanBeUsed(e.Input().StoredValueEx(), e.Input().Value()))
            return true;
    }
    return false;
}

bool TEnergyTypesColl::CanUseThisOutputType(const QString& Name) const
{
    // The same rule as for inputs, applied to the output cells.
    for (int32_t i = 0; i < Count(); ++i) {
        const TenergyType& e = Items(i);
        if (e.eName().compare(Name, Qt::CaseInsensitive) == 0 &&
            PowerCellCanBeUsed(e.Output().StoredValueEx(), e.Output().Value()))
            return true;
    }
    return false;
}

// --- the power-curve point ------------------------------------------------------------------------

namespace {
// The stream names of a column: number, width, formula, use flag, unit text, legacy unit.
struct TColumnKeys {
    // These names are the keys of stored data: changing one means that values saved under the old
    // name are no longer found.
    const char* Number;
    const char* Width;
    const char* Ex;
    const char* Use;
    const char* Unit;
    const char* LegacyUnit;
};
// In TPowerValue order.
constexpr TColumnKeys kCurveColumnKeys[9] = {
    {"Fuel", "FuelWidth", "FuelEx", "UseFuelEx", "puFuelConAsStr", "FuelUnit"},
    {"FuelProd", "FuelProdWidth", "FuelProdEx", "UseFuelProdEx", "puFuelProdAsStr", "FuelProdUnit"},
    {"HeatProd", "HeatProdWidth", "HeatProdEx", "UseHeatProdEx", "puHeatProdAsStr", "HeatProdUnit"},
    {"ProcHeatProd", "ProcHeatProdWidth", "ProcHeatProdEx", "UseProcHeatProdEx", "puProcHeatProdAsStr",
     "ProcHeatProdUnit"},
    {"ElProd", "ElProdWidth", "ElProdEx", "UseElProdEx", "puElProdAsStr", "ElProdUnit"},
    {"ElCon", "ElConWidth", "ElConEx", "UseElConEx", "puElConAsStr", "ElConUnit"},
    {"CoolProd", "CoolProdWidth", "CoolProdEx", "UseCoolProdEx", "puCoolProdAsStr", "CoolProdUnit"},
    {"HeatCon", "HeatConWidth", "HeatConEx", "UseHeatConEx", "puHeatConAsStr", "HeatConUnit"},
    {"ProcHeatCon", "ProcHeatConWidth", "ProcHeatConEx", "UseProcHeatConEx", "puProcHeatConAsStr",
     "ProcHeatConUnit"},
};
// The stream order of the nine columns (numbers, widths, formulas, flags).
constexpr TPowerValue kNumberOrder[9] = {pvFuel,   pvFuelProd, pvHeatProd, pvProcHeatProd, pvElProd,
                                         pvElCon,  pvHeatCon,  pvProcHeatCon, pvCoolProd};
// Each order list has to name all nine columns once; a column left out would not be declared for
// streaming.
constexpr TPowerValue kUnitOrder[9] = {pvElCon,   pvElProd,      pvFuelProd,    pvFuel,    pvHeatCon,
                                       pvHeatProd, pvProcHeatCon, pvProcHeatProd, pvCoolProd};
constexpr TPowerValue kLegacyUnitOrder[9] = {pvElCon,   pvElProd,      pvFuelProd,     pvFuel,    pvHeatCon,
                                             pvHeatProd, pvProcHeatCon, pvProcHeatProd, pvCoolProd};
}  // namespace

void TPowerCurve::DeclareProperties(TPropertyDecl<TPowerCurve>& p)
{
    using T = TPowerCurve;
    // The lambdas capture pv by value, because they are called after the loop variable is gone.
    // Numbers are set through SetColumnValue and so mark the point.
    for (TPowerValue pv : kNumberOrder)
        p.Prop(kCurveColumnKeys[pv].Number, [pv](const T& o) { return o.ColumnValue(pv); },
               [pv](T& o, float v) { o.SetColumnValue(pv, v); });
    // Widths are written straight into the column, since a changed display width is not a change
    // of the inputs.
    for (TPowerValue pv : kNumberOrder)
        p.Prop(kCurveColumnKeys[pv].Width, [pv](const T& o) { return o.Col(pv).Width; },
               [pv](T& o, int32_t v) { o.Col(pv).Width = v; });
    p.Prop("MinState", &T::FMinState, &T::SetMinState);
    for (TPowerValue pv : kNumberOrder)
        p.Prop(kCurveColumnKeys[pv].Ex, [pv](const T& o) { return o.ColumnEx(pv); },
               [pv](T& o, const QString& v) { o.SetColumnEx(pv, v); });
    for (TPowerValue pv : kNumberOrder)
        p.Prop(kCurveColumnKeys[pv].Use, [pv](const T& o) { return o.UseFunctionInPowerCurve(pv); },
               [pv](T& o, bool v) { o.SetUseFunction(pv, v); });
    for (TPowerValue pv : kUnitOrder)
        p.Prop(kCurveColumnKeys[pv].Unit, [pv](const T& o) { return o.ColumnUnit(pv); },
               [pv](T& o, const QString& v) { o.SetColumnUnit(pv, v); });
    p.Prop("LoadChgMaxUp", &T::FLoadChgMaxUp, &T::SetLoadChgMaxUp);
    p.Prop("LoadChgMaxDown", &T::FLoadChgMaxDown, &T::SetLoadChgMaxDown);
    // The three old efficiency keys share one scratch member. They are accepted on reading and not
    // written again.
    p.Prop("HeatProdEff", &T::FLegacyEff).Stored(false);
    p.Prop("ElProdEff", &T::FLegacyEff).Stored(false);
    p.Prop("ElConEff", &T::FLegacyEff).Stored(false);
    // The older unit keys hold a TPowerUnit instead of a text; it is read into a field of its own
    // and does not overwrite the unit text.
    for (TPowerValue pv : kLegacyUnitOrder)
        p.Prop(kCurveColumnKeys[pv].LegacyUnit, [pv](const T& o) { return o.Col(pv).LegacyUnit; },
               [pv](T& o, TPowerUnit v) { o.Col(pv).LegacyUnit = v; })
            .Stored(false);
    p.Prop("energyTypes", &T::FenergyTypes);
}

TPowerCurve::TPowerCurve()
{
    const TSettings* s = Settings();
    // Without settings the units stay empty texts, so a point can be created before any settings
    // exist.
    auto unit = [s](QString TSettings::*F) { return s ? s->*F : QString(); };
    Col(pvFuel).Unit = Col(pvFuelProd).Unit = unit(&TSettings::puFuelStr);
    Col(pvElProd).Unit = Col(pvElCon).Unit = unit(&TSettings::puElectricityStr);
    Col(pvHeatProd).Unit = Col(pvHeatCon).Unit = unit(&TSettings::puHeatStr);
    Col(pvProcHeatProd).Unit = Col(pvProcHeatCon).Unit = unit(&TSettings::puProcHeatStr);
    Col(pvCoolProd).Unit = unit(&TSettings::puCoolingStr);
    // The two fuel columns are not in this list and keep their default text.
    for (TPowerValue pv : {pvHeatProd, pvHeatCon, pvProcHeatProd, pvProcHeatCon, pvElProd, pvElCon, pvCoolProd})
        Col(pv).Ex = QStringLiteral("0");
}

float TPowerCurve::ColumnValue(TPowerValue PV) const { return Col(PV).Number; }
void TPowerCurve::SetColumnValue(TPowerValue PV, float Value) { StoreCurveValue(Col(PV).Number, Value, FLChanged); }
const QString& TPowerCurve::ColumnEx(TPowerValue PV) const { return Col(PV).Ex; }
void TPowerCurve::SetColumnEx(TPowerValue PV, const QString& Value) { StoreCurveValue(Col(PV).Ex, Value, FLChanged); }
bool TPowerCurve::UseFunctionInPowerCurve(TPowerValue PV) const
{
    // A negative PV becomes a very large size_t, so values on either side of the nine columns
    // answer false.
    return size_t(PV) < FCols.size() && Col(PV).Use;
}
void TPowerCurve::SetUseFunction(TPowerValue PV, bool Value) { StoreCurveValue(Col(PV).Use, Value, FLChanged); }
const QString& TPowerCurve::ColumnUnit(TPowerValue PV) const { return Col(PV).Unit; }
void TPowerCurve::SetColumnUnit(TPowerValue PV, const QString& Value)
{
    StoreCurveValue(Col(PV).Unit, Value, FLChanged);
}
TKXArtExpression* TPowerCurve::ColumnExpr(TPowerValue PV) const { return Col(PV).Expr.get(); }
void TPowerCurve::SetColumnExpr(TPowerValue PV, std::unique_ptr<TKXArtExpression> Expr)
{
    // Takes ownership and frees the previous expression; passing null just clears it. The changed
    // flag stays as it is, because the text has not changed.
    Col(PV).Expr = std::move(Expr);
}
void TPowerCurve::SetMinState(bool Value) { StoreCurveValue(FMinState, Value, FLChanged); }
void TPowerCurve::SetLoadChgMaxUp(const QString& Value) { StoreCurveValue(FLoadChgMaxUp, Value, FLChanged); }
void TPowerCurve::SetLoadChgMaxDown(const QString& Value) { StoreCurveValue(FLoadChgMaxDown, Value, FLChanged); }

void TPowerCurve::FreeExpressions()
{
    // Drops the compiled forms of the columns and of the entries' input and output cells. The
    // texts remain, so they can be compiled again.
    for (TColumn& c : FCols) c.Expr.reset();
    for (int32_t i = 0; i < FenergyTypes.Count(); ++i) {
        FenergyTypes.Items(i).Input().PCElemExpr.reset();
        FenergyTypes.Items(i).Output().PCElemExpr.reset();
    }
}

void TPowerCurve::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TPowerCurve*>(&Dest);
    if (!d) TPersistent::AssignError(this);
    // Direct copies leave the target's changed flag alone. The compiled expression and the older
    // unit are not copied, and puCached does not follow the new unit texts until UpDateGetpuUnits
    // runs.
    for (size_t i = 0; i < FCols.size(); ++i) {
        d->FCols[i].Number = FCols[i].Number;
        d->FCols[i].Width = FCols[i].Width;
        d->FCols[i].Ex = FCols[i].Ex;
        d->FCols[i].Use = FCols[i].Use;
        d->FCols[i].Unit = FCols[i].Unit;
    }
    d->FMinState = FMinState;
    d->FenergyTypes.Assign(FenergyTypes);
    d->FLoadChgMaxUp = FLoadChgMaxUp;
    d->FLoadChgMaxDown = FLoadChgMaxDown;
}

bool TPowerCurve::HasPowerValueOtherThanZero(const QString& aEnergyTypeName, TInPutOutPutType aIOType) const
{
    for (int32_t i = 0; i < FenergyTypes.Count(); ++i) {
        const TenergyType& e = FenergyTypes.Items(i);
        // The name must match exactly, case included, unlike in CanUseThisInputType. An entry with
        // an unusable cell does not end the search.
        if (e.eName() != aEnergyTypeName) continue;
        // A direction other than ioIsOutput reads the input cell.
        const TPowerCurveElement& c = aIOType == ioIsOutput ? e.Output() : e.Input();
        if (PowerCellCanBeUsed(c.StoredValueEx(), c.Value())) return true;
    }
    return false;
}

QString TPowerCurve::PowerCurveAsText(TPowerValue PV, bool AReturnAsLowerCase)
{
    // The texts are in TPowerValue order and also serve as lookup keys for the translation, so
    // rewording one detaches it from its translated text.
    static const char* const kTexts[9] = {"Fuel consumption",        "Fuel production",      "Heat production",
                                          "Process heat production", "Electric production",  "Electric consumption",
                                          "Cooling production",      "Heat consumption",     "Process Heat consumption"};
    // A value outside the nine columns gives an empty string.
    const QString s = size_t(PV) < 9 ? QCoreApplication::translate("EnergyPlant", kTexts[PV]) : QString();
    return AReturnAsLowerCase ? s.toLower() : s;
}

double TPowerCurve::GetPowerValue(const TPowerCurveElement& E, TDateTime DT, TKXArtExpression* AExpr,
                                  const TPersistent*) const
{
    // A time of exactly 1.0 is a marker, not a date: it is replaced by FMaxHeatProdDt, so the
    // formula is evaluated at that time.
    if (DT == 1.0) DT = FMaxHeatProdDt;
    if (!E.UseEX()) return E.Value();
    // UseEX is on here, so this is the stored formula text. "0" needs no compiled expression.
    if (E.GetValueEx() == QLatin1String("0")) return 0;
    // A formula that has not been compiled counts as 0 instead of failing.
    if (!AExpr) return 0;
    return AExpr->ComputeN(DT);
}

void TPowerCurve::HandleDataIdChange(uint32_t, uint32_t, const QString& OldSymbol, const QString& NewSymbol)
{
    for (int32_t i = 0; i < FenergyTypes.Count(); ++i) {
        TenergyType& e = FenergyTypes.Items(i);
        for (TPowerCurveElement* c : {&e.Input(), &e.Output()}) {
            // Texts of cells that do not use their formula keep the old symbol.
            if (!c->UseEX()) continue;
            // Renaming is not a change of the inputs, so the flag that SetValueEx may raise is put
            // back to what it was.
            const bool keep = c->LChanged();
            c->SetValueEx(RenameSymbolInFormula(c->StoredValueEx(), OldSymbol, NewSymbol));
            c->SetLChanged(keep);
        }
    }
    // The columns go through SetColumnEx, so a formula that really changes marks the point.
    for (TPowerValue pv : {pvHeatProd, pvProcHeatProd, pvElProd, pvElCon, pvHeatCon, pvProcHeatCon, pvCoolProd})
        if (Col(pv).Use) SetColumnEx(pv, RenameSymbolInFormula(Col(pv).Ex, OldSymbol, NewSymbol));
}

void TPowerCurve::UpDateGetpuUnits()
{
    // Entry i belongs to column i. Run this again after a unit text has changed, since
    // SetColumnUnit does not refresh the cached value.
    for (size_t i = 0; i < FCols.size(); ++i) puCached[i] = KXConvType(FCols[i].Unit);
    for (int32_t i = 0; i < FenergyTypes.Count(); ++i) {
        TenergyType& e = FenergyTypes.Items(i);
        // Entries that are not fuels keep the units they had.
        if (!e.IsFuel()) continue;
        e.Output().puPowerUnit = e.Output().GetpuPowerUnit();
        e.Input().puPowerUnit = e.Input().GetpuPowerUnit();
    }
}

// --- non-operation times ---------------------------------------------------------------------------

void TNonOperTimes::DeclareProperties(TPropertyDecl<TNonOperTimes>& p)
{
    p.Prop("StartTime", &TNonOperTimes::StartTime);
    p.Prop("EndTime", &TNonOperTimes::EndTime);
    p.Prop("Planned", &TNonOperTimes::Planned);
}

void TNonOperTimes::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TNonOperTimes*>(&Dest);
    if (!d) TPersistent::AssignError(this);
    d->StartTime = StartTime;
    d->EndTime = EndTime;
    d->Planned = Planned;
}

// --- the operation state ----------------------------------------------------------------------------

void TOperState::DeclareProperties(TPropertyDecl<TOperState>& p)
{
    using T = TOperState;
    p.Prop("ProductionUnitType", &T::FProductionUnitType, &T::SetProductionUnitType);
    p.Prop("SingleEnergyOutputType", &T::FSingleEnergyOutputType, &T::SetSingleEnergyOutputType);
    p.Prop("EnableFormulars", &T::FEnableFormulars, &T::SetEnableFormulars);
    p.Prop("PowerCurve", &T::FPowerCurve);
    p.Prop("OperOnlyNoProdIDs", &T::FOperOnlyNoProdIDs);
    p.Prop("OperOnlyProdIDs", &T::FOperOnlyProdIDs);
    p.Prop("PrioritiesNew", &T::FPrioritiesNew);
    p.Prop("PriorityFunc", &T::FPriorityFunc, &T::SetPriorityFunc);
    p.Prop("MaxAllowedPrioNew", &T::FMaxAllowedPrioNew);
    p.Prop("MaxAllowedFunc", &T::FMaxAllowedFunc, &T::SetMaxAllowedFunc);
    p.Prop("ControlFlags", &T::FControlFlags, &T::SetControlFlags);
    p.Prop("PPDepControlFlags", &T::FPPDepControlFlags);
    p.Prop("AllowedToStoreFuelIDs", &T::FAllowedToStoreFuelIDs);
    p.Prop("AllowedToTransmitFuelIDs", &T::FAllowedToTransmitFuelIDs);
    // The older single fuel ids are read but not written; the lists FuelInputIDs and FuelOutputIDs
    // are the stored form.
    p.Prop("FuelID", &T::FFuelID).Stored(false);
    p.Prop("FuelOutPutID", &T::FFuelOutPutID).Stored(false);
    p.Prop("PowerCurveType", &T::FPowerCurveType, &T::SetPowerCurveType).Stored(false);
    p.Prop("OperationDep", &T::FOperationDep, &T::SetOperationDep).Stored(false);
    p.Prop("OperOnlyNoProdID", &T::FOperOnlyNoProdID, &T::SetOperOnlyNoProdID).Stored(false);
    p.Prop("OperOnlyProdID", &T::FOperOnlyProdID, &T::SetOperOnlyProdID).Stored(false);
    p.Prop("Priorities", &T::FPriorities).Stored(false);
    // Older keys, read into scratch members.
    p.Prop("AnnualFuelConsumption", &T::FDumFloat).Stored(false);
    // Several old keys write to the same scratch member, so it holds whichever was read last and
    // has no meaning of its own.
    p.Prop("AnnualHeatProduction", &T::FDumFloat).Stored(false);
    p.Prop("AnnualElecProduction", &T::FDumFloat).Stored(false);
    p.Prop("AnnualElecConsumption", &T::FDumFloat).Stored(false);
    p.Prop("AnnualOperTime", &T::FDumFloat).Stored(false);
    p.Prop("AnnualTurnOns", &T::FDumInt).Stored(false);
    p.Prop("PCDepExpr", &T::FDumStr).Stored(false);
    p.Prop("PCOnlyFuelHeat", &T::FDumBool).Stored(false);
    p.Prop("OperOnlyNoProd", &T::FDumAr).Stored(false);
    p.Prop("OperOnlyProd", &T::FDumStr).Stored(false);
    p.Prop("Fuel", &T::FFuel, &T::SetFuel).Stored(false);
    // These two lists stand among the older keys but are current ones: they are written as well as
    // read.
    p.Prop("FuelInputIDs", &T::FFuelInputIDs);
    p.Prop("FuelOutputIDs", &T::FFuelOutputIDs);
    p.Prop("MaxAllowedPrioAr", &T::FMaxAllowedPrioAr).Stored(false);
    p.Prop("PrioritizeEmptyStorage", &T::FPrioritizeEmptyStorage);
    p.Prop("LoadChangeRestriction", &T::FLoadChangeRestriction);
    p.Prop("LoadChangeRestrictionChecked", &T::FLoadChangeRestrictionChecked);
    p.Prop("LoadChgMaxRampUp", &T::FLoadChgMaxRampUp, &T::SetLoadChgMaxRampUp);
    p.Prop("LoadChgMaxRampDown", &T::FLoadChgMaxRampDown, &T::SetLoadChgMaxRampDown);
    p.Prop("LoadChgEnergyType", &T::FLoadChgEnergyType, &T::SetLoadChgEnergyType);
}

TOperState::TOperState()
{
    // Gives every slot its own list, so the slots can be used without testing for null.
    for (auto& m : FPrioritiesMonthAr) m = std::make_unique<TLongintAr>(1);
}

// The setters of the state raise FOperChanged. Points and cells have flags of their own, so a
// change inside the curve does not show in this one.
void TOperState::SetProductionUnitType(TProductionUnitType Value) { StoreCurveValue(FProductionUnitType, Value, FOperChanged); }
void TOperState::SetControlFlags(int32_t Value) { StoreCurveValue(FControlFlags, Value, FOperChanged); }
void TOperState::SetEnableFormulars(bool Value) { StoreCurveValue(FEnableFormulars, Value, FOperChanged); }
void TOperState::SetPriorityFunc(const QString& Value) { StoreCurveValue(FPriorityFunc, Value, FOperChanged); }
void TOperState::SetMaxAllowedFunc(const QString& Value) { StoreCurveValue(FMaxAllowedFunc, Value, FOperChanged); }
void TOperState::SetOperOnlyNoProdID(uint32_t Value) { StoreCurveValue(FOperOnlyNoProdID, Value, FOperChanged); }
void TOperState::SetOperOnlyProdID(uint32_t Value) { StoreCurveValue(FOperOnlyProdID, Value, FOperChanged); }
void TOperState::SetOperationDep(bool Value) { StoreCurveValue(FOperationDep, Value, FOperChanged); }
void TOperState::SetLoadChgMaxRampUp(const QString& Value) { StoreCurveValue(FLoadChgMaxRampUp, Value, FOperChanged); }
void TOperState::SetLoadChgMaxRampDown(const QString& Value)
{
    StoreCurveValue(FLoadChgMaxRampDown, Value, FOperChanged);
}
void TOperState::SetLoadChgEnergyType(const QString& Value)
{
    StoreCurveValue(FLoadChgEnergyType, Value, FOperChanged);
}
void TOperState::SetSingleEnergyOutputType(const QString& Value)
{
    StoreCurveValue(FSingleEnergyOutputType, Value, FOperChanged);
}

void TOperState::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TOperState*>(&Dest);
    if (!d) TPersistent::AssignError(this);
    // Plain fields are written directly, so the target's FOperChanged is not raised by the
    // setters.
    d->FPowerCurveType = FPowerCurveType;
    d->FControlFlags = FControlFlags;
    d->FPowerCurve.Assign(FPowerCurve);
    d->FPriorities.Assign(FPriorities);
    d->FMaxAllowedPrioNew.Assign(FMaxAllowedPrioNew);
    d->FPPDepControlFlags.Assign(FPPDepControlFlags);
    d->FAllowedToStoreFuelIDs.Assign(FAllowedToStoreFuelIDs);
    d->FAllowedToTransmitFuelIDs.Assign(FAllowedToTransmitFuelIDs);
    d->FFuelID = FFuelID;
    d->FFuelOutPutID = FFuelOutPutID;
    d->FOperOnlyNoProdID = FOperOnlyNoProdID;
    d->FOperOnlyProdID = FOperOnlyProdID;
    d->FEnableFormulars = FEnableFormulars;
    d->FOperationDep = FOperationDep;
    d->FProductionUnitType = FProductionUnitType;
    d->FFuel = FFuel;
    d->FPriorityFunc = FPriorityFunc;
    d->FMaxAllowedFunc = FMaxAllowedFunc;
    d->FOperOnlyProdIDs.Assign(FOperOnlyProdIDs);
    d->FOperOnlyNoProdIDs.Assign(FOperOnlyNoProdIDs);
    d->FFuelInputIDs.Assign(FFuelInputIDs);
    d->FFuelOutputIDs.Assign(FFuelOutputIDs);
    d->FLoadChangeRestrictionChecked = FLoadChangeRestrictionChecked;
    d->FLoadChangeRestriction = FLoadChangeRestriction;
    d->FLoadChgMaxRampUp = FLoadChgMaxRampUp;
    d->FLoadChgMaxRampDown = FLoadChgMaxRampDown;
    d->FLoadChgEnergyType = FLoadChgEnergyType;
    d->FSingleEnergyOutputType = FSingleEnergyOutputType;
}

namespace {
// A linear search. Ask for nonzero ids: 0 would match the placeholder that RebuildIdList leaves in
// an empty list.
bool IdListContains(const TLongWordAr& L, uint32_t Id)
{
    for (int32_t i = 0; i < L.Count(); ++i)
        if (L[i] == Id) return true;
    return false;
}

// The list without Id (and with Id at the end when Add); [0] when nothing is left.
void RebuildIdList(TLongWordAr& L, uint32_t Id, bool Add)
{
    // Removes all occurrences of Id, so adding an id twice leaves it once, at the end: [5, 7, 5]
    // with 5 added becomes [7, 5]. Removing 7 from [7] leaves [0]. A later add keeps that 0, [0]
    // with 5 becoming [0, 5], so readers have to skip zeros.
    std::vector<uint32_t> kept;
    for (int32_t i = 0; i < L.Count(); ++i)
        if (L[i] != Id) kept.push_back(L[i]);
    if (Add) kept.push_back(Id);
    if (kept.empty()) kept.push_back(0);
    L.SetCount(int32_t(kept.size()));
    for (int32_t i = 0; i < int32_t(kept.size()); ++i) L.SetItem(i, kept[size_t(i)]);
}

TFuelDataCalc* StateFuels() { return GetFuelDataCalc(); }
}  // namespace

bool TOperState::GetAllowedStorage(uint32_t aFuelID) const { return IdListContains(FAllowedToStoreFuelIDs, aFuelID); }
bool TOperState::GetAllowedTransmit(uint32_t aFuelID) const
{
    return IdListContains(FAllowedToTransmitFuelIDs, aFuelID);
}
void TOperState::SetAllowedStorage(uint32_t aFuelID, bool Value) { RebuildIdList(FAllowedToStoreFuelIDs, aFuelID, Value); }
void TOperState::SetAllowedTransmit(uint32_t aFuelID, bool Value)
{
    RebuildIdList(FAllowedToTransmitFuelIDs, aFuelID, Value);
}
void TOperState::RemoveFuelInputID(uint32_t AFuelID) { RebuildIdList(FFuelInputIDs, AFuelID, false); }
void TOperState::RemoveFuelOutputID(uint32_t AFuelID) { RebuildIdList(FFuelOutputIDs, AFuelID, false); }

bool TOperState::TryGetSingleFuelOutput(QString& FuelName) const
{
    FuelName.clear();
    // True means that the list has exactly one entry, not that a name was found: without the fuel
    // data the name stays empty.
    if (FFuelOutputIDs.Count() != 1) return false;
    if (TFuelDataCalc* f = StateFuels()) FuelName = f->UidToDataName(FFuelOutputIDs[0]);
    return true;
}

bool TOperState::AnyPowercurvesWithFormula(TPowerValue APV) const
{
    // Looks at the use flags, not at the texts. A curve without points gives false.
    for (int32_t i = 0; i < FPowerCurve.Count(); ++i)
        if (FPowerCurve.Items(i).UseFunctionInPowerCurve(APV)) return true;
    return false;
}

bool TOperState::AnyPowercurvesWithOutFormula(TPowerValue APV) const
{
    // Not the opposite of AnyPowercurvesWithFormula: of two points where one uses a formula, both
    // methods answer true, and for an empty curve both answer false.
    for (int32_t i = 0; i < FPowerCurve.Count(); ++i)
        if (!FPowerCurve.Items(i).UseFunctionInPowerCurve(APV)) return true;
    return false;
}

namespace {
// Whether a text of the curve (the nine columns and the fuel entries the point can take
// or give) satisfies Test, whatever the use flags say.
template <class F>
bool AnyCurveTextMatches(const TPowerCurveColl& Curve, F&& Test)
{
    TFuelDataCalc* fuels = StateFuels();
    for (int32_t i = 0; i < Curve.Count(); ++i) {
        // The const is cast away only to reach the non-const lookups; nothing is written to the
        // point.
        TPowerCurve& pc = const_cast<TPowerCurve&>(Curve.Items(i));
        for (TPowerValue pv : {pvFuel, pvHeatProd, pvProcHeatProd, pvElProd, pvElCon, pvCoolProd, pvFuelProd, pvHeatCon,
                               pvProcHeatCon})
            if (Test(pc.ColumnEx(pv))) return true;
        // Without the fuel data the column texts are still tested, but the entries per energy type
        // are not.
        if (!fuels) continue;
        for (int32_t j = 0; j < fuels->FuelCount(); ++j) {
            const QString name = fuels->IndexToDataName(j);
            TenergyType* e = pc.energyTypes().getItemByTypeName(name);
            if (!e) continue;
            if (pc.CanUseThisInputType(name) && Test(e->Input().StoredValueEx())) return true;
            if (pc.CanUseThisOutputType(name) && Test(e->Output().StoredValueEx())) return true;
        }
    }
    return false;
}
}  // namespace

bool TOperState::AnyPowercurvesWithTimeSeries() const
{
    QStringList symbols;
    if (TExtCondCalc* ext = GetExtCondCalc())
        for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) symbols << ext->GetWeatherSymbol(i);
    // With formulas switched off, a symbol left in a text has no effect, so the curve is not
    // scanned.
    if (!FEnableFormulars) return false;
    for (const QString& s : symbols) {
        // An empty symbol is contained in every text and would make the answer true for any curve
        // with a point.
        if (s.isEmpty()) continue;
        // A plain substring search without regard to case: the symbol "Temp" is also found in
        // "MaxTemp". Each symbol costs one pass over the curve.
        if (AnyCurveTextMatches(FPowerCurve, [&](const QString& t) { return t.contains(s, Qt::CaseInsensitive); }))
            return true;
    }
    return false;
}

bool TOperState::AnyPowercurvesWithPaP() const
{
    return AnyPowercurvesNaming(TEnergyPlantCalc::PlannedProductionFunctions());
}

bool TOperState::AnyPowercurvesNaming(const QStringList& Functions) const
{
    if (Functions.isEmpty()) return false;
    // The same substring search, but one pass over the curve tests all names. FEnableFormulars is
    // not consulted here, unlike in AnyPowercurvesWithTimeSeries.
    return AnyCurveTextMatches(FPowerCurve, [&](const QString& t) {
        for (const QString& n : Functions)
            if (t.contains(n, Qt::CaseInsensitive)) return true;
        return false;
    });
}

bool TOperState::DoUseOrProduceCO2() const
{
    const TPowerCurve& first = FPowerCurve.Items(0);  // no point: the collection's index error
    TFuelDataCalc* fuels = StateFuels();
    const auto& co2 = UnitsServices().CO2FactorCheckedFromFuel;
    // The CO2 lookup is a service that may be unset; without it or without fuels the answer is
    // false.
    if (!fuels || !co2) return false;
    // Judges by the first point alone: a fuel counts when that point can take or give it and the
    // lookup returns true for its id.
    for (int32_t j = 0; j < fuels->FuelCount(); ++j) {
        const QString name = fuels->IndexToDataName(j);
        if ((first.CanUseThisInputType(name) || first.CanUseThisOutputType(name)) && co2(fuels->NdxToUid(j)))
            return true;
    }
    return false;
}

bool TOperState::MutualDependencyErrorCheck(uint32_t lID) const
{
    TKVMain* m = CurrentKVMain();
    // Without a document or this data level no unit can be found, so the visit of lID fails at
    // once and the check reports an error.
    TKVBaseData* level = m ? m->GetDataLevel0(ridEnergyPlantCalc) : nullptr;
    QSet<uint32_t> visited;
    // Depth first in list order; true as soon as lID is reached again or an id names
    // no unit. Zero elements are empty slots of the list, not references.
    std::function<bool(uint32_t)> visit = [&](uint32_t X) -> bool {
        // A unit seen before adds nothing new. This ends loops that do not pass through lID, such
        // as 1 to 2 to 3 to 2 when 1 is checked, and spares a second walk when two units refer to
        // the same one.
        if (visited.contains(X)) return false;
        visited.insert(X);
        // m is dereferenced only when level is set, and level is null whenever m is.
        auto* unit = dynamic_cast<TEnergyPlant*>(level ? m->GetDataByID(level, X) : nullptr);
        if (!unit) return true;
        const TOperState* st = unit->State0();
        // Something other than a production unit, or a unit without references, ends its branch
        // without an error.
        if (!unit->IsProdUnit() || !st || !IdListHoldsId(st->FOperOnlyProdIDs)) return false;
        for (int32_t i = 0; i < st->FOperOnlyProdIDs.Count(); ++i) {
            const uint32_t y = uint32_t(st->FOperOnlyProdIDs[i]);
            if (y == 0) continue;
            // The comparison with lID must come before visit, because lID is already in visited
            // and visit would answer false. With unit 1 listing 2 and unit 2 listing 1, the check
            // of 1 visits 2, finds 1 in its list and returns true.
            if (y == lID || visit(y)) return true;
        }
        return false;
    };
    return visit(lID);
}

void RegisterPowerCurveClasses()
{
    // A new streamed class needs an entry here as well as its KX_DEFINE_PERSISTENT_CLASS line.
    RegisterClass(TPowerCurveElement::StaticClassInfo());
    RegisterClass(TenergyType::StaticClassInfo());
    RegisterClass(TPowerCurve::StaticClassInfo());
    RegisterClass(TNonOperTimes::StaticClassInfo());
    RegisterClass(TOperState::StaticClassInfo());
}

}  // namespace kx
