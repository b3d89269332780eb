/*
 * Turns a store's settings into the capacity, content, loss, flow and investment figures that a
 * calculation asks for. The capacity type steers nearly every answer: simple, battery and EV
 * stores evaluate a capacity formula, thermal stores derive energy from volume and two
 * temperatures, and hydro stores from head and volume. Values typed by a user are held as formula
 * texts, so numeric setters write text and getters evaluate it, by default at the calculation
 * start. Results are multiplied by unit scale factors on the way out. Since a failing temperature
 * formula evaluates to 0, GetStatus tests the texts of the active type beforehand and logs the
 * errors.
 */
#include "units/StStorageFuelData.h"

#include <QtCore/QCoreApplication>
#include <cmath>
#include <numbers>

#include "document/ProjectIDData.h"
#include "formula/FormulaCalc.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/StorageDataCalc.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TStStorageFuelData, TStStorageFuelResultData)

namespace {

// The context given here must match the one in the QT_TRANSLATE_NOOP tables below, or the lookup
// falls back to the source text.
QString FuelStoreText(const char* S)
{
    return QCoreApplication::translate("StStorageFuelData", S);
}

// A unit text of the item converted into a fixed unit; an item without the text is
// taken to hold the fixed unit already.
double FuelStoreToFixed(double Value, const QString& FromUnit, const char* FixedUnit)
{
    return FromUnit.isEmpty() ? Value : StorageConvert(Value, FromUnit, QString::fromLatin1(FixedUnit));
}

// Key is returned untranslated by CapacityTypeToKeyText, while Display passes through translation
// and therefore varies with the program language.
struct TCapacityTypeRow {
    const char* Key;
    const char* Display;
};
// Rows are indexed directly by the capacity type value, so their order has to follow the
// enumeration.
const TCapacityTypeRow KCapacityTypeRows[] = {
    {"Simple", QT_TRANSLATE_NOOP("StStorageFuelData", "General")},
    {"Battery", QT_TRANSLATE_NOOP("StStorageFuelData", "Battery")},
    {"Volume", QT_TRANSLATE_NOOP("StStorageFuelData", "Thermal")},
    {"DriveDemand", QT_TRANSLATE_NOOP("StStorageFuelData", "EVs")},
    {"Hydro", QT_TRANSLATE_NOOP("StStorageFuelData", "Hydro pump station")},
};
constexpr int32_t KCapacityTypeCount = int32_t(sizeof(KCapacityTypeRows) / sizeof(KCapacityTypeRows[0]));
// Catches a type added or removed without a matching row, but not two rows that swapped places,
// since it compares the count alone.
static_assert(KCapacityTypeCount == ctHydro + 1);

// Indexed by the same numbers that Initialize takes as DType: 1 is the thermal store, 4 the hydro
// pumping station, 6 the EVs.
const char* const KStorageKindTexts[] = {
    QT_TRANSLATE_NOOP("StStorageFuelData", "Storage"),
    QT_TRANSLATE_NOOP("StStorageFuelData", "Thermal store"),
    QT_TRANSLATE_NOOP("StStorageFuelData", "Cold store"),
    QT_TRANSLATE_NOOP("StStorageFuelData", "Process heat store"),
    QT_TRANSLATE_NOOP("StStorageFuelData", "Hydro pumping station"),
    QT_TRANSLATE_NOOP("StStorageFuelData", "Battery"),
    QT_TRANSLATE_NOOP("StStorageFuelData", "EVs"),
};

// The first unit key of a selection list of the program's unit table; Fallback when
// the table has none.
QString FuelStoreFirstUnit(const char* ListName, const char* Fallback)
{
    // An unknown list and an empty list both lead to the fallback. An entry without an object key
    // is identified by its text instead.
    const TUnitSelectionList* l = FindUnitSelectionList(QString::fromLatin1(ListName));
    if (!l || l->Items.empty()) return QString::fromLatin1(Fallback);
    const TUnitListItem& it = l->Items.front();
    return it.ObjectKey.isEmpty() ? it.Text : it.ObjectKey;
}

}  // namespace

// --- texts of the capacity types and kinds ---------------------------------------------------------------------

QString CapacityTypeToKeyText(int32_t AType)
{
    return AType >= 0 && AType < KCapacityTypeCount ? QString::fromLatin1(KCapacityTypeRows[AType].Key)
                                                     : QStringLiteral("<Undefined>");
}

QString CapacityTypeToText(int32_t AType)
{
    return AType >= 0 && AType < KCapacityTypeCount ? FuelStoreText(KCapacityTypeRows[AType].Display)
                                                     : QStringLiteral("<Undefined>");
}

QStringList CapacityTypeDisplayTexts()
{
    QStringList l;
    for (int32_t i = 0; i < KCapacityTypeCount; ++i) l << CapacityTypeToText(i);
    return l;
}

// Matches the translated display texts, ignoring case, so a text saved under another language may
// not be found again. Without a match the result is kNoCapacityType, which a caller has to test
// before using it as an index.
int32_t CapacityTypeFromText(const QString& AText)
{
    for (int32_t i = 0; i < KCapacityTypeCount; ++i)
        if (CapacityTypeToText(i).compare(AText, Qt::CaseInsensitive) == 0) return i;
    return kNoCapacityType;
}

bool CapacityTypeInList(TCapacityType AType, const std::vector<TCapacityType>& AList)
{
    return std::find(AList.begin(), AList.end(), AType) != AList.end();
}

QString StorageKindToText(int32_t AKind, const QString& AText)
{
    // The literal 6 is the last index of KStorageKindTexts and must grow with that table. A kind
    // outside the range yields the caller's own text.
    return AKind >= 0 && AKind <= 6 ? FuelStoreText(KStorageKindTexts[AKind]) : AText;
}

double VolumeStoreEnergyMJ(double VolumeM3, double TopC, double BottomC)
{
    return VolumeM3 * kWaterHeatCapacityKJm3K * (TopC - BottomC) / 1000;
}

// Head times volume times N/m3 is energy in joules, and one MWh is 3.6 * 10^9 J. A head of 100 m
// with 1000000 m3 gives 9.7804 * 10^11 J, about 271.7 MWh.
double HydroStoreEnergyMWh(double HeadM, double VolumeM3)
{
    return HeadM * VolumeM3 * kWaterSpecificWeightNm3 / (std::pow(10.0, 9) * 3.6);
}

// Solves volume = pi * r^2 * height for r: 1000 m3 at a height of 10 m gives the root of 31.83,
// about 5.64 m. A zero or negative volume or height gives 0, which keeps the division and the root
// defined.
double CylinderRadius(double VolumeM3, double HeightM)
{
    return VolumeM3 > 0 && HeightM > 0 ? std::sqrt(VolumeM3 / (HeightM * std::numbers::pi)) : 0.0;
}

// --- streamed properties ---------------------------------------------------------------------------------------

void TStStorageFuelData::DeclareProperties(TPropertyDecl<TStStorageFuelData>& p)
{
    using T = TStStorageFuelData;
    // The getter evaluates the capacity formula and is therefore not const, hence the const_cast
    // here and in the temperature properties.
    p.Prop("MaxCapacity", [](const T& o) { return const_cast<T&>(o).GetMaxCapacity(); }, &T::SetMaxCapacity)
        .Stored(false);
    // The stored number is the formula's value at the start: reading it back replaces a
    // formula only while the formula is itself a number.
    p.Prop("TempTop", [](const T& o) { return const_cast<T&>(o).GetTempTop(); },
           [](T& o, double v) {
               if (o.TempTopEx().isEmpty() || IsNumericFormula(o.TempTopEx())) o.SetTempTop(v);
           });
    p.Prop("TempBottom", [](const T& o) { return const_cast<T&>(o).GetTempBottom(); },
           [](T& o, double v) {
               if (o.TempBottomEx().isEmpty() || IsNumericFormula(o.TempBottomEx())) o.SetTempBottom(v);
           });
    p.Prop("CapacityType", &T::fCapacityType, &T::SetCapacityType);
}

// --- life cycle ------------------------------------------------------------------------------------------------------

TStStorageFuelData::TStStorageFuelData()
{
    // The base class starts with true, so this has to be set again for this kind of storage.
    FIsSimpleEnergyStorage = false;
    SetElectricityMarketID(StorageFirstWholesaleMarketID());
}

TStStorageFuelData::~TStStorageFuelData() = default;

void TStStorageFuelData::AssignTo(TPersistent& Dest) const
{
    // Writes the field directly instead of calling SetCapacityType. A destination of another
    // storage class skips this line and still receives what the base copies.
    if (auto* d = dynamic_cast<TStStorageFuelData*>(&Dest)) d->fCapacityType = fCapacityType;
    TStStorageFuelResultData::AssignTo(Dest);
}

// DType 1 to 3 set up thermal stores, 4 to 6 electric ones. Any other number gets just the heat
// carrier on top of the common defaults and keeps its capacity type, contents and capacity unit
// from before.
void TStStorageFuelData::Initialize(int32_t DType)
{
    TStStorageFuelResultData::Initialize(DType);
    SetHeightUnitStr(FuelStoreFirstUnit("cboDistanceRep", "Meters"));
    SetInsulationThichnessUnitStr(FuelStoreFirstUnit("cboinsulationThicknessRep", "Millimeters"));
    SetConductivityUnitStr(FuelStoreFirstUnit("cboConductivityRep", "W/(m*K)"));
    SetTempUnitStr(FuelStoreFirstUnit("cboTemperatureRep", "Celsius"));
    SetVolumeUnitStr(FuelStoreFirstUnit("cboVolumenRep", "CubicMeters"));
    // StorageCapacity takes 0 as the sign that InitConversionTypes has to run. Without the reset,
    // the conversion types and the radius would still belong to the previous unit texts.
    vuStoreVolume = 0;  // the unit texts changed
    SetStorageUtilization(100);
    SetInletEfficiency(95);
    SetOutletEfficiency(95);
    // Thermal stores begin and end at their minimum content, whereas the electric ones below begin
    // and end full.
    const auto thermal = [this](TDemandType Type, double Top, double Bottom) {
        SetFuelId(DemandTypeFuelID(Type));
        SetDemandType(Type);
        SetCapacityType(ctVolume);
        SetTempTop(Top);
        SetTempBottom(Bottom);
        SetPrimoStorageEx(QStringLiteral("MinContent(_)"));
        SetUltimoStorageEx(QStringLiteral("MinContent(_)"));
    };
    const auto electric = [this](TCapacityType Type) {
        SetFuelId(kElectricityFuelID);
        SetDemandType(dtElectricity);
        SetCapacityType(Type);
        SetUseCharging(true);
        SetPrimoStorageEx(QStringLiteral("FullContent(_)"));
        SetUltimoStorageEx(QStringLiteral("FullContent(_)"));
    };
    switch (DType) {
        case 1: thermal(dtHeat, 90, 50); break;
        case 2: thermal(dtCooling, 10, 5); break;
        case 3: thermal(dtProcHeat, 100, 80); break;
        case 4: electric(ctHydro); break;
        case 5: electric(ctBattery); break;
        case 6:
            electric(ctDemand);
            // Has to accompany the ctDemand type, because GetChargingRestrictions reports crNone
            // for every other type.
            SetChargingRestrictions(crOutflowOnOff);
            break;
        default: SetFuelId(kHeatFuelID); break;
    }
    // Runs after the switch because the unit name comes from the carrier that the lambdas have
    // just selected.
    if (DType >= 1 && DType <= 6)
        if (const TFuels* f = GetFuelData()) SetCapacityUnitStr(f->GetUnitName());
}

// --- formula-backed values -------------------------------------------------------------------------------------

double TStStorageFuelData::GetMaxCapacity() { return EvaluateInletOutletFunction(MaxCapacityEx(), StorageCalcStart()); }

// Replaces the formula with a plain number, but only if the value differs from what the formula
// yields at the calculation start. With the text 2*50, setting 100 keeps the formula and setting
// 120 overwrites it.
void TStStorageFuelData::SetMaxCapacity(double Value)
{
    if (GetMaxCapacity() == Value) return;
    SetMaxCapacityEx(StorageNumberText(Value));
}

double TStStorageFuelData::GetTempTop() { return GetExprValue(TempTopEx(), -1, nullptr); }

void TStStorageFuelData::SetTempTop(double Value)
{
    // An empty text also evaluates to 0. Without the second condition, setting 0 on a new item
    // would leave the formula empty, and GetStatus would then report it as an error.
    if (GetTempTop() == Value && !TempTopEx().isEmpty()) return;
    SetTempTopEx(StorageNumberText(Value));
}

double TStStorageFuelData::GetTempBottom() { return GetExprValue(TempBottomEx(), -1, nullptr); }

void TStStorageFuelData::SetTempBottom(double Value)
{
    if (GetTempBottom() == Value && !TempBottomEx().isEmpty()) return;
    SetTempBottomEx(StorageNumberText(Value));
}

// A DT of -1 stands for the calculation start, whereas 0 is passed on as it is. An empty, failing
// or throwing formula gives 0, so a caller cannot tell an error from a real zero.
double TStStorageFuelData::GetExprValue(const QString& ExprStr, TDateTime DT, TKXArtExpression* AArtExpr)
{
    const TDateTime t = DT == -1 ? StorageCalcStart() : DT;
    try {
        // A caller's expression is used as it is: neither the empty check nor the trial run below
        // applies, and the caller must have set up its symbols. This spares building a new
        // expression for each time step.
        if (AArtExpr) return AArtExpr->ComputeStrN(t, ExprStr);
        TKXArtExpression expr;
        StorageSetupExtCond(expr);
        expr.SetSilent(true);
        if (ExprStr.isEmpty() || !expr.Test(t, ExprStr)) return 0;
        expr.SetecoCalcType(ectNone);
        return expr.ComputeStrN(t, ExprStr);
    } catch (const std::exception&) {
        return 0;
    }
}

double TStStorageFuelData::EvaluateInletOutletFunction(const QString& EvalStr, TDateTime DT)
{
    return StorageEvaluateCapacityFormula(*this, EvalStr, DT);
}

bool TStStorageFuelData::EvaluateInletOutletFunctionOK(const QString& EvalStr)
{
    return StorageCapacityFormulaOK(*this, EvalStr);
}

// Tests a loss formula with the loss variables and this item attached to the expression. An empty
// text counts as a failure, although for a store without losses GetStatus does not ask.
bool TStStorageFuelData::LossFormularOK(const QString& AEvalstr)
{
    TKXArtExpression expr;
    StorageSetupExtCond(expr);
    TStorageDataCalc::AddVariablesToLossFormula(expr);
    expr.SetDataObj(this);
    expr.SetSilent(true);
    try {
        return !AEvalstr.isEmpty() && expr.Test(AEvalstr);
    } catch (const std::exception&) {
        return false;
    }
}

// --- capacity -------------------------------------------------------------------------------------------------------

void TStStorageFuelData::InitConversionTypes()
{
    // This field doubles as the mark that the conversion types are set, see StorageCapacity.
    vuStoreVolume = KXConvType(VolumeUnitStr());
    tuStoreTemp = KXConvType(TempUnitStr());
    duStoreHeight = KXConvType(HeightUnitStr());
    cuConductivity = KXConvType(ConductivityUnitStr());
    duInsulation = KXConvType(InsulationThichnessUnitStr());
    // The radius is worked out in metres and cubic metres, since volume and height may be entered
    // in units that do not belong together, such as litres and feet.
    const double v = FuelStoreToFixed(StorageVolume(), VolumeUnitStr(), "CubicMeters");
    const double h = FuelStoreToFixed(StorageHeight(), HeightUnitStr(), "Meters");
    const double r = CylinderRadius(v, h);
    // Converted back so that the radius has the same unit as the store height; without a height
    // unit it stays in metres.
    CalcRadius = HeightUnitStr().isEmpty() ? r : StorageConvert(r, QStringLiteral("Meters"), HeightUnitStr());
}

// The result is multiplied by the energy unit scale factor; StorageCapacityInStoreUnit gives it in
// the item's own capacity unit. A dt of 0 skips the operation checks, but the formulas are still
// evaluated at time 0.
double TStStorageFuelData::StorageCapacity(TDateTime dt, bool AIncludeNonAvailability)
{
    // Passing false looks at the operational period alone. Non-availability periods are handled in
    // the volume case.
    if (dt != 0 && !InOperation(dt, false)) return 0;
    double c = 0;
    switch (fCapacityType) {
        case ctSimple:
        case ctBattery:
        case ctDemand:
            c = EvaluateInletOutletFunction(MaxCapacityEx(), dt) * GetEnergyUnitScaleFactor(CapacityUnitStr());
            break;
        case ctVolume:
            if (vuStoreVolume == 0) InitConversionTypes();
            // In a non-availability period c stays 0, provided the caller asked for these periods
            // and gave a time. The other types do not read the flag.
            if (!AIncludeNonAvailability || dt == 0 || InOperation(dt, true)) {
                // Each quantity is brought to the fixed unit that VolumeStoreEnergyMJ expects, and
                // both temperatures are evaluated at dt, so the capacity can change over time.
                const double v = FuelStoreToFixed(StorageVolume(), VolumeUnitStr(), "CubicMeters");
                const double tt = FuelStoreToFixed(GetExprValue(TempTopEx(), dt, nullptr), TempUnitStr(), "Celsius");
                const double tb =
                    FuelStoreToFixed(GetExprValue(TempBottomEx(), dt, nullptr), TempUnitStr(), "Celsius");
                c = VolumeStoreEnergyMJ(v, tt, tb) * GetEnergyUnitScaleFactor(QStringLiteral("MJ"));
            }
            break;
        case ctHydro: {
            // Head and volume of a hydro store are read in the units of the program settings, not
            // in the item's own unit texts that the volume type uses.
            const double h = StorageConvert(HeightDiff(), StorageSettingUnit(&TSettings::duLargeStr, "Meters"),
                                            QStringLiteral("Meters"));
            const double v = StorageConvert(StorageVolume(), StorageSettingUnit(&TSettings::vuVolumeStr, "CubicMeters"),
                                            QStringLiteral("CubicMeters"));
            c = HydroStoreEnergyMWh(h, v) * GetEnergyUnitScaleFactor(QStringLiteral("MWh"));
            break;
        }
    }
    // Utilisation is a percentage: 90 turns 166865.6 MJ into about 150179 MJ. EV stores keep their
    // full formula value.
    if (fCapacityType != ctDemand) c *= StorageUtilization() / 100.0;
    return c;
}

double TStStorageFuelData::StorageCapacityInStoreUnit(TDateTime dt, bool AIncludeNonAvailability)
{
    return StorageCapacity(dt, AIncludeNonAvailability) / GetEnergyUnitScaleFactor(CapacityUnitStr());
}

// The content formula gives a number in the capacity unit, so it is scaled here to be comparable
// with StorageCapacity. GetUltimoStorage does the same for the end content.
double TStStorageFuelData::GetPrimoStorage(TDateTime dt, bool ADirectFlag)
{
    return TStStorageFuelResultData::GetPrimoStorage(dt, ADirectFlag) * GetEnergyUnitScaleFactor(CapacityUnitStr());
}

double TStStorageFuelData::GetUltimoStorage(TDateTime dt)
{
    return TStStorageFuelResultData::GetUltimoStorage(dt) * GetEnergyUnitScaleFactor(CapacityUnitStr());
}

// The stored percentage survives a change of type but takes effect for thermal stores alone, so
// the others can be emptied completely.
double TStStorageFuelData::GetMinStorageCapPct() const
{
    return fCapacityType == ctVolume ? MinStorageCapPct() : 0.0;
}

// The part of a thermal store that has to stay filled, in the scale of StorageCapacity: with a
// minimum of 10 percent, 46.35 MWh leaves about 4.6 MWh unused.
double TStStorageFuelData::GetUnUsedCapacity(TDateTime dt)
{
    return fCapacityType == ctVolume ? StorageCapacity(dt, true) * GetMinStorageCapPct() / 100 : 0.0;
}

// Evaluates the capacity formula at the calculation start without applying the utilisation. Stores
// that do not use inlet and outlet get 0.
double TStStorageFuelData::getStartCapacity()
{
    if (!UsesInletOutlet()) return 0;
    return EvaluateInletOutletFunction(MaxCapacityEx(), StorageCalcStart()) *
           GetEnergyUnitScaleFactor(CapacityUnitStr());
}

void TStStorageFuelData::SetMinStorageStartAndEndCapacity()
{
    const TDateTime from = GetOperationalFrom(), to = GetOperationalTo();
    const TDateTime t0 = std::max(StorageCalcStart(), from);
    // An operational end of 0 means that no end is set. Taking the minimum without this test would
    // move the end time to 0.
    const TDateTime t1 = to > 0 ? std::min(StorageCalcEnd(), to) : StorageCalcEnd();
    SetPrimoStorageEx(StorageNumberText(StorageCapacity(t0, true) * GetMinStorageCapPct() / 100));
    SetUltimoStorageEx(StorageNumberText(StorageCapacity(t1, true) * GetMinStorageCapPct() / 100));
}

// --- losses -----------------------------------------------------------------------------------------------------------

QString TStStorageFuelData::GetDefaultFormularForLoss(bool Full, TCapacityType CapType)
{
    if (CapType != ctVolume) return QStringLiteral("0");
    // The factor 1000 fits an insulation thickness in millimetres: 0.04 W/(m*K) over 300 mm is
    // 0.133 W/(m2*K).
    const QString a = QStringLiteral("(%1 * 1000 / %2)").arg(QStringLiteral("Lambda"), QStringLiteral("s"));
    // The surface of a closed cylinder: the mantle 2*pi*r*h plus the two ends 2*pi*r^2.
    const QString b =
        QStringLiteral("2*pi * (%1 * %2 + %3^2)").arg(QStringLiteral("h"), QStringLiteral("Radius"), QStringLiteral("Radius"));
    const QString c =
        QStringLiteral("(%1 - %2)").arg(Full ? QStringLiteral("Tt(_)") : QStringLiteral("Tb(_)"), QStringLiteral("Ta(_)"));
    // The product is in watts, so kW needs a division by 10^3. Any other heat unit setting is
    // treated as MW and divided by 10^6. With the values above, h 10, Radius 5.64, 90 degrees
    // inside and 10 outside, the loss is about 5.9 kW.
    const bool kw = StorageSettingUnit(&TSettings::puHeatStr, "MW").compare(QStringLiteral("kW"), Qt::CaseInsensitive) == 0;
    QString text = (kw ? QStringLiteral("%1 * %2 * %3 / 10^3") : QStringLiteral("%1 * %2 * %3 / 10^6")).arg(a, b, c);
    text.remove(QLatin1Char(' '));
    return text;
}


double TStStorageFuelData::LossAtFullStorageValue(TDateTime dt, TKXArtExpression* AArtExpr)
{
    return LossValue(dt, AArtExpr, FormularFullStorage());
}

double TStStorageFuelData::LossAtEmptyStorageValue(TDateTime dt, TKXArtExpression* AArtExpr)
{
    return LossValue(dt, AArtExpr, FormularEmptyStorage());
}

// --- inlet and outlet ---------------------------------------------------------------------------------------------------

TChargingRestrictions TStStorageFuelData::GetChargingRestrictions() const
{
    // The stored choice is kept when the type changes but hidden from the calculation, so
    // switching back to EVs restores it. The series getters below work the same way; the inflow
    // series belongs to hydro stores.
    return fCapacityType == ctDemand ? StoredChargingRestrictions() : crNone;
}
uint32_t TStStorageFuelData::GetRestrictionTimeSeries() const
{
    return fCapacityType == ctDemand ? StoredRestrictionTimeSeries() : 0;
}
uint32_t TStStorageFuelData::GetOutflowTimeSeries() const
{
    return fCapacityType == ctDemand ? StoredOutflowTimeSeries() : 0;
}
uint32_t TStStorageFuelData::GetInflowTimeSeries() const
{
    return fCapacityType == ctHydro ? StoredInflowTimeSeries() : 0;
}

// Averages a series between dt and dt1 in the calculation year lYear. The result is 0 outside
// operation, during non-availability, for series id 0, and when the series or its data for that
// year is not found.
double TStStorageFuelData::FlowMean(uint32_t SeriesId, TDateTime dt, TDateTime dt1, int32_t lYear)
{
    if (dt != 0 && !InOperation(dt, true)) return 0;
    if (SeriesId == 0) return 0;
    TExtCondCalc* ext = GetExtCondCalc();
    TExtCondWeather* w = ext ? ext->GetWeatherUID(SeriesId) : nullptr;
    TTimeValue* tv = w ? w->GetACalcWeatherData(lYear) : nullptr;
    if (!tv) return 0;
    double v = tv->MeanValue(dt, dt1);
    if (const TFuels* f = GetFuelData()) v *= f->GetEnergyUnitScaleFactor(f->GetGraphUnitStr());
    return v * GetEnergyUnitScaleFactor(CapacityUnitStr());
}

double TStStorageFuelData::GetInFlowMeanValue(TDateTime dt, TDateTime dt1, int32_t lYear)
{
    return FlowMean(GetInflowTimeSeries(), dt, dt1, lYear);
}

double TStStorageFuelData::GetOutFlowMeanValue(TDateTime dt, TDateTime dt1, int32_t lYear)
{
    return FlowMean(GetOutflowTimeSeries(), dt, dt1, lYear);
}

double TStStorageFuelData::ProjectUnitsOfCapacity(double Value) const
{
    QString pu = PowerUnitOfEnergyUnit(CapacityUnitStr());
    // An energy unit without a matching power unit is written as a rate per hour, so a capacity
    // unit X becomes X/h.
    if (pu.isEmpty()) pu = CapacityUnitStr() + QStringLiteral("/h");
    return Value * GetPowerUnitScaleFactor(pu);
}

// Reads the maximum stored by CalcMaxInletAndOutLet, which has to run again after an inlet or
// outlet formula changes.
double TStStorageFuelData::GetInletCapacityInProjectUnits() const { return ProjectUnitsOfCapacity(FMaxInletCalculated); }
double TStStorageFuelData::GetOutletCapacityInProjectUnits() const
{
    return ProjectUnitsOfCapacity(fMaxOutletCalculated);
}

void TStStorageFuelData::CalcMaxInletAndOutLet()
{
    FMaxInletCalculated = StorageFormulaMaximum(GetInletCapacityEx());
    fMaxOutletCalculated = StorageFormulaMaximum(GetOutletCapacityEx());
}

// --- optimisation ---------------------------------------------------------------------------------------------------------

double TStStorageFuelData::OptiVolumeEnergyFactor()
{
    if (fCapacityType != ctVolume) return 1;
    const double cap = StorageCapacity(StorageCalcStart(), true);
    // Volume per unit of energy at the calculation start, which turns a price per volume into a
    // price per energy. A store of 1000 m3 holding 46.35 energy units gives about 21.6. With equal
    // temperatures the capacity is 0, and the factor is 0 instead of a division by zero.
    return cap != 0 ? StorageVolume() / cap : 0.0;
}

double TStStorageFuelData::optiAnnuitizedSpecInvestCost()
{
    // Without a current alternative the interest rate is taken as 0.
    const TProjectID* p = StorageProjectID();
    return OptiSpecInvestmentPerUnit() * AnnuityFactor(p ? p->OptiAnnuityInterestRate() : 0.0, OptiLifeTime()) /
           GetEnergyUnitScaleFactor(CapacityUnitStr());
}

double TStStorageFuelData::optiAnnuitizedInvestCost()
{
    // A store that takes no part in the optimisation contributes no investment cost.
    if (!OptiUsed()) return 0;
    const double c = optiAnnuitizedSpecInvestCost();
    return fCapacityType == ctVolume ? c * OptiVolumeEnergyFactor() : c;
}

// --- validation -------------------------------------------------------------------------------------------------------------

TStatus TStStorageFuelData::GetStatus()
{
    TStatus result = TStStorageFuelResultData::GetStatus();
    if (fCapacityType == ctVolume) {
        const TFuels* f = GetStoredFuelData();
        if (f && f->UseUserUnit() && !f->GetHeatValueChecked()) {
            ErrorlistAdd(GetDataName(), FuelStoreText("Fuel with no measuring unit selected for thermal storage"));
            result = stError;
        }
    }
    // A formula that fails evaluates to 0 in the calculation: a storage without a
    // capacity or with a loss of 0 would pass unnoticed.
    const auto fails = [this, &result](bool Ok, const char* Message) {
        // Does not stop at the first failure, so one pass logs every faulty formula. The status
        // can only get worse here, so an error found earlier stays in place.
        if (Ok) return;
        ErrorlistAdd(GetDataName(), FuelStoreText(Message));
        result = stError;
    };
    switch (fCapacityType) {
        case ctSimple:
        case ctBattery:
        case ctDemand:
            fails(EvaluateInletOutletFunctionOK(MaxCapacityEx()), "Error in function defining the storage capacity");
            break;
        case ctVolume: {
            TKXArtExpression expr;
            StorageSetupExtCond(expr);
            // An empty temperature text is refused as well, because GetExprValue would turn it
            // into 0 degrees and the capacity would be wrong without any message.
            const auto ok = [&expr](const QString& F) {
                expr.SetSilent(true);
                try {
                    return !F.isEmpty() && expr.Test(F);
                } catch (const std::exception&) {
                    return false;
                }
            };
            fails(ok(TempTopEx()), "Error in function defining temperature at top of store");
            fails(ok(TempBottomEx()), "Error in function defining temperature at bottom of store");
            break;
        }
        // The hydro capacity comes from plain numbers, so there is no capacity formula to test.
        case ctHydro: break;
    }
    // Loss formulas matter only when losses are included; LossValue gives 0 otherwise, so a faulty
    // text may remain in a store without losses.
    if (IncludeLoss()) {
        fails(LossFormularOK(FormularFullStorage()), "Error in function defining loss at full store");
        fails(LossFormularOK(FormularEmptyStorage()), "Error in function defining loss at empty store");
    }
    return result;
}

}  // namespace kx
