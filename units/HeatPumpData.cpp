/*
 * Computes the COP, heat output and electricity use of a heat pump from a design point and four
 * temperature formulas. The formulas must be compiled by UpdateHeatPumpExpressions first;
 * CalcValues then refreshes the units and the design efficiency, evaluates the formulas at the
 * given time and applies the cut-off and the capacity limits. ElConsumption builds on CalcValues
 * and uses the conversion factor that call leaves in the object. GetStatus tests the formula texts
 * with temporary expressions, so it neither needs nor alters the compiled ones.
 */
#include "units/HeatPumpData.h"

#include <algorithm>
#include <cmath>

#include "document/ConversionUnits.h"
#include "document/KVBaseData.h"
#include "formula/KVCUtils.h"
#include "sites/SitesServices.h"
#include "units/UnitPartOwner.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(THeatPumpData, TPersistent)

void THeatPumpData::DeclareProperties(TPropertyDecl<THeatPumpData>& p)
{
    using T = THeatPumpData;
    p.Prop("MaxHeatCapacity", &T::FMaxHeatCapacity, &T::SetMaxHeatCapacity);
    p.Prop("TemperatureUnitStr", &T::FTemperatureUnitStr, &T::SetTemperatureUnitStr);
    p.Prop("CooledFrom", &T::FCooledFrom, &T::SetCooledFrom);
    p.Prop("CooledFromExprStr", &T::FCooledFromExprStr, &T::SetCooledFromExprStr);
    p.Prop("COP", &T::FCOP, &T::SetCOP);
    p.Prop("ElectricalCapacity", &T::FElectricalCapacity, &T::SetElectricalCapacity);
    p.Prop("HeatedFrom", &T::FHeatedFrom, &T::SetHeatedFrom);
    p.Prop("HeatedTo", &T::FHeatedTo, &T::SetHeatedTo);
    p.Prop("CooledTo", &T::FCooledTo, &T::SetCooledTo);
    p.Prop("CooledToExprStr", &T::FCooledToExprStr, &T::SetCooledToExprStr);
    p.Prop("CutOffWhenCooled", &T::FCutOffWhenCooled, &T::SetCutOffWhenCooled);
    p.Prop("HeatedFromExprStr", &T::FHeatedFromExprStr, &T::SetHeatedFromExprStr);
    p.Prop("HeatedToExprStr", &T::FHeatedToExprStr, &T::SetHeatedToExprStr);
    p.Prop("MinElecCapacity", &T::FMinElecCapacity, &T::SetMinElecCapacity);
    // Declared without a setter; SetEnergyType does not raise FLchanged either, unlike the setters
    // of the other properties.
    p.Prop("EnergyType", &T::FEnergyType);
}

// The four expressions exist from the start but hold no formula; UpdateHeatPumpExpressions
// replaces them with compiled ones.
THeatPumpData::THeatPumpData(TKVBaseData* DataOwner)
    : FDataOwner(DataOwner),
      CooledFromExpr(std::make_unique<TKXArtExpression>()),
      CooledToExpr(std::make_unique<TKXArtExpression>()),
      HeatedFromExpr(std::make_unique<TKXArtExpression>()),
      HeatedToExpr(std::make_unique<TKXArtExpression>())
{
}

THeatPumpData::~THeatPumpData()
{
    Clear();
}

namespace {
// Stores a differing value and marks the part; a NaN always differs.
template <class V>
void StoreHeatPumpValue(V& Field, const V& Value, bool& Changed)
{
    // Storing an equal value leaves the flag as it is. The flag is only raised here; SetLchanged
    // takes it back.
    if (Field == Value) return;
    Field = Value;
    Changed = true;
}

// The logarithmic mean of an inlet and an outlet temperature (kelvin); the
// temperature itself when both are equal.
double HeatPumpLogMean(double Inlet, double Outlet)
{
    // Equal temperatures would give 0 / ln(1), that is 0/0. This also covers a unit that does not
    // convert, where ToKelvin yields 0 for both. Heating from 313.15 K to 333.15 K gives 20 /
    // ln(1.06387), about 323.05 K.
    if (Inlet == Outlet) return Outlet;
    return (Outlet - Inlet) / std::log(Outlet / Inlet);
}
double HeatPumpCooledMean(double From, double To)
{
    // The same mean with the operands swapped, so that a source cooling down (From above To) keeps
    // both the difference and the logarithm positive.
    if (From == To) return From;
    return (From - To) / std::log(From / To);
}
double HeatPumpCarnot(double Th, double Tc)
{
    // The lift counts as at least 1 K, which keeps the result finite and positive when the source
    // is as warm as the sink or warmer. Th 323 and Tc 278 give 323 / 45, about 7.2; Th 323 and Tc
    // 325 give 323.
    return Th / std::max(1.0, Th - Tc);
}
// A is greater than B beyond the run time's default tolerance of doubles.
bool HeatPumpGreater(double A, double B)
{
    // The tolerance is relative to the smaller magnitude but not below 1e-12, so comparisons with
    // 0 keep a margin too.
    const double eps = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
    return A - B > eps;
}
}  // namespace

void THeatPumpData::SetMaxHeatCapacity(double Value)
{
    StoreHeatPumpValue(FMaxHeatCapacity, Value, FLchanged);
}
void THeatPumpData::SetTemperatureUnitStr(const QString& Value)
{
    // 0 marks the unit as not looked up, and SetUpFactor then looks it up again. The comparison
    // has to come before the store, which makes both texts equal.
    if (FTemperatureUnitStr != Value) TempConvUnit = 0;
    StoreHeatPumpValue(FTemperatureUnitStr, Value, FLchanged);
}
void THeatPumpData::SetCooledFrom(double Value)
{
    StoreHeatPumpValue(FCooledFrom, Value, FLchanged);
}
void THeatPumpData::SetCooledFromExprStr(const QString& Value)
{
    StoreHeatPumpValue(FCooledFromExprStr, Value, FLchanged);
}
void THeatPumpData::SetCOP(double Value)
{
    StoreHeatPumpValue(FCOP, Value, FLchanged);
}
void THeatPumpData::SetElectricalCapacity(double Value)
{
    StoreHeatPumpValue(FElectricalCapacity, Value, FLchanged);
}
void THeatPumpData::SetHeatedFrom(double Value)
{
    StoreHeatPumpValue(FHeatedFrom, Value, FLchanged);
}
void THeatPumpData::SetHeatedTo(double Value)
{
    StoreHeatPumpValue(FHeatedTo, Value, FLchanged);
}
void THeatPumpData::SetCooledTo(double Value)
{
    StoreHeatPumpValue(FCooledTo, Value, FLchanged);
}
void THeatPumpData::SetCooledToExprStr(const QString& Value)
{
    StoreHeatPumpValue(FCooledToExprStr, Value, FLchanged);
}
void THeatPumpData::SetCutOffWhenCooled(double Value)
{
    StoreHeatPumpValue(FCutOffWhenCooled, Value, FLchanged);
}
void THeatPumpData::SetHeatedFromExprStr(const QString& Value)
{
    StoreHeatPumpValue(FHeatedFromExprStr, Value, FLchanged);
}
void THeatPumpData::SetHeatedToExprStr(const QString& Value)
{
    StoreHeatPumpValue(FHeatedToExprStr, Value, FLchanged);
}
void THeatPumpData::SetMinElecCapacity(double Value)
{
    StoreHeatPumpValue(FMinElecCapacity, Value, FLchanged);
}

void THeatPumpData::Clear()
{
    // After this CalcValues raises until UpdateHeatPumpExpressions has run again.
    CooledFromExpr.reset();
    CooledToExpr.reset();
    HeatedFromExpr.reset();
    HeatedToExpr.reset();
}

bool THeatPumpData::UpdateHeatPumpExpressions()
{
    Clear();
    const auto make = [] {
        auto e = std::make_unique<TKXArtExpression>();
        // The symbols have to be known before Compile, or a formula that names an external
        // condition could not be resolved. The service is optional and is skipped when unset.
        if (SitesServices().CreateVariableListExternCond) SitesServices().CreateVariableListExternCond(*e);
        return e;
    };
    // All four objects are created before the first compile. When one formula fails, the later
    // ones therefore exist but are not compiled, so a caller must heed the false result and not go
    // on to CalcValues.
    HeatedFromExpr = make();
    HeatedToExpr = make();
    CooledFromExpr = make();
    CooledToExpr = make();
    try {
        for (auto [expr, text] : {std::pair{HeatedFromExpr.get(), &FHeatedFromExprStr},
                                  std::pair{HeatedToExpr.get(), &FHeatedToExprStr},
                                  std::pair{CooledFromExpr.get(), &FCooledFromExprStr},
                                  std::pair{CooledToExpr.get(), &FCooledToExprStr}}) {
            expr->SetEvalTime(0);
            expr->Compile(*text);
        }
    } catch (const std::exception&) {
        // The reason is dropped here; GetStatus is the method that names the faulty formula.
        return false;
    }
    return true;
}

double THeatPumpData::ToKelvin(double Value)
{
    static const TConvType kelvin = KXConvType(QStringLiteral("Kelvin"));
    // Relies on TempConvUnit, which SetUpFactor looks up; CalcValues calls that first. A failed
    // conversion gives 0 K, which the mean and Carnot helpers carry through as a COP of 0.
    return ConvertOrDefault(Value, TempConvUnit, kelvin, 0);
}

void THeatPumpData::SetUpFactor()
{
    if (TempConvUnit == 0) TempConvUnit = KXConvType(FTemperatureUnitStr);
    // The factor says how many heat units one electrical unit makes. It stays 1 without a suitable
    // owner, without unit texts from the first curve point, or when both texts are the same.
    FElecToHeatEUConvFactor = 1;
    const auto* owner = dynamic_cast<const IUnitPartOwner*>(FDataOwner);
    QString heatUnit, elUnit;
    if (owner && owner->FirstPowerCurveUnitTexts(heatUnit, elUnit) &&
        heatUnit.compare(elUnit, Qt::CaseInsensitive) != 0) {
        FHeatConvUnit = KXConvType(heatUnit);
        FElecConcUnit = KXConvType(elUnit);
        // With electricity in kW and heat in MW the factor becomes 0.001.
        FElecToHeatEUConvFactor = ConvertOrDefault(1, FElecConcUnit, FHeatConvUnit, 0);
    }
}

double THeatPumpData::CalcValues(TDateTime Adt, int32_t APCNdx, bool ACOPFlag, TKXArtExpression* /*AArtExpr*/)
{
    // Has to come first: the temperature conversions and the factor below depend on it.
    SetUpFactor();
    const double factor = FElecToHeatEUConvFactor;

    // The design efficiency: the design COP over the Carnot COP of the design point.
    const double thDesign = HeatPumpLogMean(ToKelvin(FHeatedFrom), ToKelvin(FHeatedTo));
    const double tcDesign = HeatPumpCooledMean(ToKelvin(FCooledFrom), ToKelvin(FCooledTo));
    // A design COP of 3.6 at a design Carnot COP of 7.2 gives an efficiency of 0.5; an hour with a
    // Carnot COP of 6 then gets a COP of 3.
    const double carnotDesign = HeatPumpCarnot(thDesign, tcDesign);
    // A design point without a Carnot COP (temperatures that did not convert) has no
    // efficiency rather than an infinite one.
    FHPEffDesign = carnotDesign != 0 ? FCOP / carnotDesign : 0;

    if (!HeatedFromExpr || !HeatedToExpr || !CooledFromExpr || !CooledToExpr)
        throw Exception(QStringLiteral("The temperature formulas of the heat pump are not compiled"));
    const double heatedFrom = HeatedFromExpr->ComputeN(Adt);
    const double heatedTo = HeatedToExpr->ComputeN(Adt);
    const double cooledFrom = CooledFromExpr->ComputeN(Adt);
    const double cooledTo = CooledToExpr->ComputeN(Adt);
    const double th = HeatPumpLogMean(ToKelvin(heatedFrom), ToKelvin(heatedTo));
    FIsCutOff = false;
    // The comparison is in the formulas' own temperature unit, not in kelvin, and a source exactly
    // at the limit counts as cut off. A time of 0 or below skips the test, so the values can be
    // asked for without a cut-off.
    if (Adt > 0 && !HeatPumpGreater(cooledFrom, FCutOffWhenCooled)) {
        FIsCutOff = true;
        return 0;
    }
    const double tc = HeatPumpCooledMean(ToKelvin(cooledFrom), ToKelvin(cooledTo));
    double cop = HeatPumpCarnot(th, tc) * FHPEffDesign;
    // Limits the COP so that minimum load does not exceed the heat capacity: 10 of heat over a
    // minimum of 4 electrical at factor 1 allows at most 2.5. The limit holds for full load as
    // well; a minimum of 0 is left out to avoid dividing by it.
    if (FMinElecCapacity > 0) cop = std::min(cop, FMaxHeatCapacity / (FMinElecCapacity * factor));
    if (ACOPFlag) return cop;
    double share = 1;
    // The share turns the full capacity into the minimum one: 4 of 10 gives 0.4. An electrical
    // capacity of 0 gives 0 instead of a division by zero.
    if (APCNdx != 0) share = FElectricalCapacity > 0 ? FMinElecCapacity / FElectricalCapacity : 0;
    return std::min(share * FElectricalCapacity * cop * factor, FMaxHeatCapacity);
}

double THeatPumpData::ElConsumption(TDateTime adt, int32_t PCNdx, TKXArtExpression* AArtExpr)
{
    // Called for the COP, but also for its side effects: it refreshes FElecToHeatEUConvFactor,
    // used below, and FIsCutOff. A cut-off pump returns 0 here and uses no electricity.
    const double cop = CalcValues(adt, PCNdx, true, AArtExpr);
    if (cop == 0) return 0;
    double capacity;
    if (PCNdx == 0)
        capacity = FElectricalCapacity;
    else if (PCNdx == 1)
        capacity = FMinElecCapacity;
    else
        return 0;
    const double heat = cop * capacity * FElecToHeatEUConvFactor;
    // When heat is capped, consumption shrinks in proportion: 10 electrical at COP 3 would make
    // 30, so a limit of 24 leaves 10 x 24 / 30 = 8.
    return heat > FMaxHeatCapacity ? capacity * (FMaxHeatCapacity / heat) : capacity;
}

bool THeatPumpData::TestFormulaOK(const QString& Str, bool ASilent)
{
    TKXArtExpression e;
    if (SitesServices().CreateVariableListExternCond) SitesServices().CreateVariableListExternCond(e);
    e.SetSilent(ASilent);
    return e.Test(Str);
}

int32_t THeatPumpData::GetStatus()
{
    // Returns 1 even without an owner; the message is then not recorded.
    const auto fail = [this](const QString& Text) {
        if (FDataOwner) FDataOwner->ErrorlistAdd(FDataOwner->GetDataName(), Text);
        return 1;
    };
    const std::pair<const QString*, const char*> formulas[] = {
        {&FHeatedFromExprStr, "Heated from function"},
        {&FHeatedToExprStr, "Heated to function"},
        {&FCooledFromExprStr, "Cooled from function"},
        {&FCooledToExprStr, "Cooled to function"},
    };
    // Checks in this order and stops at the first failure, so one call adds at most one message.
    // The test is silent because the error list carries the message.
    for (const auto& [text, message] : formulas)
        if (!TestFormulaOK(*text, true)) return fail(QString::fromLatin1(message));
    if (FMinElecCapacity > FElectricalCapacity)
        return fail(QStringLiteral("Minimum electric capacity is higher than electric capacity"));
    // A COP of 0 or below gives the unit no heat at any hour: a unit that is never of use.
    if (!(FCOP > 0)) return fail(QStringLiteral("Heat pump COP must be greater than 0"));
    return 0;
}

void THeatPumpData::HandleDataIdChange(uint32_t, uint32_t, const QString& oldSymbol, const QString& newSymbol)
{
    // Writes the fields directly, since the setters would raise FLchanged. The compiled
    // expressions are untouched until UpdateHeatPumpExpressions runs again.
    FCooledFromExprStr = RenameSymbolInFormula(FCooledFromExprStr, oldSymbol, newSymbol);
    FCooledToExprStr = RenameSymbolInFormula(FCooledToExprStr, oldSymbol, newSymbol);
    FHeatedFromExprStr = RenameSymbolInFormula(FHeatedFromExprStr, oldSymbol, newSymbol);
    FHeatedToExprStr = RenameSymbolInFormula(FHeatedToExprStr, oldSymbol, newSymbol);
}

void THeatPumpData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<THeatPumpData*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // The target also takes over the owner, which decides where errors go and which curve units
    // apply. Its changed flag and compiled expressions stay as they were, so the formulas must be
    // compiled again before it calculates.
    d->FDataOwner = FDataOwner;
    d->FCOP = FCOP;
    d->FMaxHeatCapacity = FMaxHeatCapacity;
    d->FElectricalCapacity = FElectricalCapacity;
    d->FHeatedFrom = FHeatedFrom;
    d->FCooledFrom = FCooledFrom;
    d->FHeatedTo = FHeatedTo;
    d->FCooledTo = FCooledTo;
    d->FHeatedFromExprStr = FHeatedFromExprStr;
    d->FHeatedToExprStr = FHeatedToExprStr;
    d->FCooledFromExprStr = FCooledFromExprStr;
    d->FCooledToExprStr = FCooledToExprStr;
    d->FCutOffWhenCooled = FCutOffWhenCooled;
    d->FMinElecCapacity = FMinElecCapacity;
    d->FEnergyType = FEnergyType;
}

}  // namespace kx
