/*
 * Holds the stored description of a solar unit, checks it and prepares what a calculation needs
 * from it. Streaming and copying both work from the one property table, and the setters built on
 * Store raise the change flag when a value differs. UpdateSolarDataExpressions has to compile the
 * loss formula before CalcAggregatedLosses can give a value, and PrepareForCalc turns the three
 * angle arrays into a sorted lookup table with its diffuse modifier. GetStatus tests formulas,
 * ranges and time series and stops at the first error. The series are held as ids and looked up
 * again at each use.
 */
#include "units/SolarUnitData.h"

#include <QtCore/QCoreApplication>
#include <algorithm>
#include <cmath>

#include "document/KVBaseData.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/UnitsServices.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TSolarUnitData, TPersistent)

void TSolarUnitData::DeclareProperties(TPropertyDecl<TSolarUnitData>& p)
{
    using T = TSolarUnitData;
    p.Prop("AggregatedRadFlag", &T::FAggregatedRadFlag, &T::SetAggregatedRadFlag);
    p.Prop("AmbientWeatherTSID", &T::FAmbientWeatherTSID, &T::SetAmbientWeatherTSID);
    p.Prop("AmbientTempUnitStr", &T::FAmbientTempUnitStr, &T::SetAmbientTempUnitStr);
    p.Prop("DiffuseRadTSID", &T::FDiffuseRadTSID, &T::SetDiffuseRadTSID);
    p.Prop("DirectOrAggregatedRadTSID", &T::FDirectOrAggregatedRadTSID, &T::SetDirectOrAggregatedRadTSID);
    p.Prop("IncidenceAngleModCoef", &T::FIncidenceAngleModCoef, &T::SetIncidenceAngleModCoef);
    p.Prop("IncidenceAngleMod50", &T::FIncidenceAngleMod50, &T::SetIncidenceAngleMod50);
    p.Prop("IncidenceAngleModSavedAsCoeff", &T::FIncidenceAngleModSavedAsCoeff, &T::SetIncidenceAngleModSavedAsCoeff);
    p.Prop("InstalledElecCapacity", &T::FInstalledElecCapacity, &T::SetInstalledElecCapacity);
    p.Prop("K0", &T::FK0, &T::SetK0);
    p.Prop("K1", &T::FK1, &T::SetK1);
    p.Prop("Lattitude", &T::FLattitude, &T::SetLattitude);
    p.Prop("N0", &T::FN0, &T::SetN0);
    p.Prop("NOCTEx", &T::FNOCTEx, &T::SetNOCTEx);
    // Bound to the field without a setter, so reading this value does not pass through Store and
    // leaves the change flag alone. The same holds for the other entries that name just a field.
    p.Prop("PMaxEx", &T::FPMaxEx);
    p.Prop("PowerLossesEx", &T::FPowerLossesEx, &T::SetPowerLossesEx);
    p.Prop("ReflectionFactor", &T::FReflectionFactor);
    p.Prop("TempCoeffPowerEx", &T::FTempCoeffPowerEx);
    p.Prop("TotalArea", &T::FTotalArea, &T::SetTotalArea);
    p.Prop("TotalAreaUnitStr", &T::FTotalAreaUnitStr, &T::SetTotalAreaUnitStr);
    p.Prop("ForwardTemperatureUnitStr", &T::FForwardTemperatureUnitStr, &T::SetForwardTemperatureUnitStr);
    p.Prop("ReturnTemperatureUnitStr", &T::FReturnTemperatureUnitStr, &T::SetReturnTemperatureUnitStr);
    p.Prop("ArrayShadingHeightUnitStr", &T::FArrayShadingHeightUnitStr, &T::SetArrayShadingHeightUnitStr);
    p.Prop("ArrayShadingDistanceUnitStr", &T::FArrayShadingDistanceUnitStr, &T::SetArrayShadingDistanceUnitStr);
    p.Prop("IncludeArrayShading", &T::FIncludeArrayShading, &T::SetIncludeArrayShading);
    p.Prop("InclinationGround", &T::FInclinationGround, &T::SetInclinationGround);
    p.Prop("UnitHeight", &T::FUnitHeight, &T::SetUnitHeight);
    p.Prop("OrientationGround", &T::FOrientationGround, &T::SetOrientationGround);
    p.Prop("NumberOfRows", &T::FNumberOfRows, &T::SetNumberOfRows);
    p.Prop("DistanceBetweenRows", &T::FDistanceBetweenRows, &T::SetDistanceBetweenRows);
    p.Prop("ForwardTemperatureWeather", &T::FForwardTemperatureWeather, &T::SetForwardTemperatureWeather);
    p.Prop("ForwardTemperature", &T::FForwardTemperature, &T::SetForwardTemperature);
    p.Prop("ReturnTemperatureWeather", &T::FReturnTemperatureWeather, &T::SetReturnTemperatureWeather);
    p.Prop("ReturnTemperature", &T::FReturnTemperature, &T::SetReturnTemperature);
    p.Prop("TempOnDemandSide", &T::FTempOnDemandSide, &T::SetTempOnDemandSide);
    p.Prop("TempDropOverExchanger", &T::FTempDropOverExchanger, &T::SetTempDropOverExchanger);
    p.Prop("TempDropOverExchangerUnitStr", &T::FTempDropOverExchangerUnitStr, &T::SetTempDropOverExchangerUnitStr);
    p.Prop("PercentLossInPipes", &T::FPercentLossInPipes, &T::SetPercentLossInPipes);
    p.Prop("IncModKThetaT", &T::FIncModKThetaT);
    p.Prop("IncModKThetaL", &T::FIncModKThetaL);
    p.Prop("IncModDegrees", &T::FIncModDegrees);
    p.Prop("IsTube", &T::FIsTube);
    p.Prop("InclinationEx", &T::FInclinationEx, &T::SetInclinationEx);
    p.Prop("OrientationEx", &T::FOrientationEx, &T::SetOrientationEx);
    p.Prop("EnergyType", &T::FEnergyType);
    // Not stored, but still readable: a value found in a document goes through SetTemperatureAvg,
    // which turns it into a forward and a return temperature.
    p.Prop("TemperatureAvg", &T::FTemperatureAvg, &T::SetTemperatureAvg).Stored(false);
    p.Prop("Inclination", &T::Inclination).Stored(false);
    p.Prop("Orientation", &T::Orientation).Stored(false);
    p.Prop("NOCT", &T::NOCT).Stored(false);
    p.Prop("PowerLosses", &T::PowerLosses).Stored(false);
    p.Prop("PMax", &T::FPMax).Stored(false);
    p.Prop("TempCoeffPower", &T::TempCoeffPower).Stored(false);
}

TSolarUnitData::TSolarUnitData(TKVBaseData* DataOwner) : FDataOwner(DataOwner)
{
    // The default table runs from 0 to 90 degrees in steps of 10, with both modifiers 1 up to 80
    // degrees and 0 at 90. An angle of 85 degrees therefore interpolates to 0.5.
    for (int32_t i = 0; i < 10; ++i) {
        FIncModDegrees.SetItem(i, 10.0 * i);
        FIncModKThetaT.SetItem(i, i < 9 ? 1.0 : 0.0);
        FIncModKThetaL.SetItem(i, i < 9 ? 1.0 : 0.0);
    }
}

// Defined here because the header only forward-declares TKXArtExpression, and the unique_ptr
// member needs the complete type to delete it.
TSolarUnitData::~TSolarUnitData() = default;

// The compiled loss formula and the sorted angle table are no declared properties, so the
// destination does not receive them. It needs its own UpdateSolarDataExpressions and
// PrepareForCalc after the copy.
void TSolarUnitData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TSolarUnitData*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // Every declared value; the latitude and the change flag stay the destination's,
    // the three unit texts of area and shading go through their setters.
    const double lat = d->FLattitude;
    // These values have to be saved before CopyProperties, whose setters overwrite the fields and
    // raise the flag on the way.
    const bool changed = d->FLChanged;
    const QString area = d->FTotalAreaUnitStr, height = d->FArrayShadingHeightUnitStr,
                  distance = d->FArrayShadingDistanceUnitStr;
    CopyProperties(*this, *d);
    d->FLattitude = lat;
    // The flag is put back before the three unit setters run. Afterwards it is set if it was set
    // before or if one of those three texts differs; differences in other values leave no trace in
    // it.
    d->FLChanged = changed;
    d->FTotalAreaUnitStr = area;
    d->FArrayShadingHeightUnitStr = height;
    d->FArrayShadingDistanceUnitStr = distance;
    d->SetTotalAreaUnitStr(FTotalAreaUnitStr);
    d->SetArrayShadingHeightUnitStr(FArrayShadingHeightUnitStr);
    d->SetArrayShadingDistanceUnitStr(FArrayShadingDistanceUnitStr);
    // The owner is a plain pointer that is shared, not owned, so the copy reports its errors to
    // the source's unit until SetDataOwner says otherwise.
    d->FDataOwner = FDataOwner;
}

void TSolarUnitData::SetNOCTEx(const QString& Value)
{
    if (FNOCTEx != Value) FLChanged = true;
    FNOCTEx = Value;
}

void TSolarUnitData::SetTemperatureAvg(double Value)
{
    // Zero means that no mean temperature was given. Without this return it would replace the
    // forward and return temperatures by 90 and -90.
    if (Value == 0) return;
    FTemperatureAvg = 0;
    FForwardTemperatureWeather = 0;
    FReturnTemperatureWeather = 0;
    FForwardTemperature = 90;
    // A mean of 60 gives a return of 2 * 60 - 90 = 30, and (90 + 30) / 2 is 60 again. Clearing the
    // two weather ids above makes both temperatures constants. The flag is raised even if nothing
    // differs.
    FReturnTemperature = float(2 * Value - 90);
    FLChanged = true;
}

void TSolarUnitData::SetAmbientWeatherTSID(int32_t Value) { Store(FAmbientWeatherTSID, Value); }
void TSolarUnitData::SetDiffuseRadTSID(int32_t Value) { Store(FDiffuseRadTSID, Value); }
void TSolarUnitData::SetDirectOrAggregatedRadTSID(int32_t Value) { Store(FDirectOrAggregatedRadTSID, Value); }
void TSolarUnitData::SetTotalAreaUnitStr(const QString& Value) { Store(FTotalAreaUnitStr, Value); }
void TSolarUnitData::SetArrayShadingHeightUnitStr(const QString& Value) { Store(FArrayShadingHeightUnitStr, Value); }
void TSolarUnitData::SetArrayShadingDistanceUnitStr(const QString& Value)
{
    Store(FArrayShadingDistanceUnitStr, Value);
}
void TSolarUnitData::SetAmbientTempUnitStr(const QString& Value) { Store(FAmbientTempUnitStr, Value); }
void TSolarUnitData::SetForwardTemperatureUnitStr(const QString& Value) { Store(FForwardTemperatureUnitStr, Value); }
void TSolarUnitData::SetReturnTemperatureUnitStr(const QString& Value)
{
    if (FReturnTemperatureUnitStr != Value) FLChanged = true;
    FReturnTemperatureUnitStr = Value;
}
void TSolarUnitData::SetTempDropOverExchangerUnitStr(const QString& Value)
{
    Store(FTempDropOverExchangerUnitStr, Value);
}

namespace {
QString SolarText(const char* S)
{
    return QCoreApplication::translate("SolarUnitData", S);
}

// Both the test and the real compilation build their expression here, so a formula is tested with
// the same symbols and functions it later runs with. Without a weather calculation or a registered
// hook the matching symbols are simply left out.
std::unique_ptr<TKXArtExpression> NewSolarLossExpression(TKVBaseData* Owner)
{
    auto e = std::make_unique<TKXArtExpression>();
    e->SetSilent(true);
    e->SetDataObj(Owner);
    if (TExtCondCalc* ext = GetExtCondCalc()) ext->SetupFormularsWeather2(*e);
    if (const auto& f = UnitsServices().SetUpFunctionsToSolarLosses) f(*e);
    return e;
}
}  // namespace

// Taken from the radiation series and not from the stored FLattitude. A result of 0 can mean the
// equator as well as a missing series, so it does not tell a caller whether the series exists.
double TSolarUnitData::GetLatitude() const
{
    TExtCondCalc* ext = GetExtCondCalc();
    const TExtCondWeather* w = ext ? ext->GetWeatherUID(uint32_t(FDirectOrAggregatedRadTSID)) : nullptr;
    return w ? w->Latitude() : 0;
}

double TSolarUnitData::GetLongitude() const
{
    TExtCondCalc* ext = GetExtCondCalc();
    const TExtCondWeather* w = ext ? ext->GetWeatherUID(uint32_t(FDirectOrAggregatedRadTSID)) : nullptr;
    return w ? w->Longitude() : 0;
}

TConvType TSolarUnitData::TotalAreaUnit() const
{
    return KXConvType(FTotalAreaUnitStr);
}

// Works on a temporary expression, so the formula compiled for a running calculation is not
// touched. An exception counts as a failed test.
bool TSolarUnitData::TestSolarDataExpressionsOK() const
{
    auto e = NewSolarLossExpression(FDataOwner);
    try {
        return e->Test(FPowerLossesEx);
    } catch (const std::exception&) {
        return false;
    }
}

void TSolarUnitData::UpdateSolarDataExpressions()
{
    FPowerLossesExpr = NewSolarLossExpression(FDataOwner);
    FPowerLossesExpr->Compile(FPowerLossesEx);
}

// Gives 0 until UpdateSolarDataExpressions has run, and again after Clear. A later change of the
// formula text has no effect here until the formula is compiled anew.
double TSolarUnitData::CalcAggregatedLosses(TDateTime Dt) const
{
    return FPowerLossesExpr ? FPowerLossesExpr->ComputeN(Dt) : 0;
}

void TSolarUnitData::Clear()
{
    FPowerLossesExpr.reset();
}

double TSolarUnitData::IncidenceCorrectionFactor(double Theta, double A) const
{
    // The default argument is a marker compared exactly, not a usable exponent. Without a saved
    // coefficient, K(50) = 1 - tan(25)^a is solved for a: a modifier of 0.9 gives ln(0.1) /
    // ln(0.4663) = about 3.02. rad(25) is half of 50 degrees in radians.
    if (A == 2147483647.0)
        A = FIncidenceAngleModSavedAsCoeff ? FIncidenceAngleModCoef
                                           : std::log(1 - FIncidenceAngleMod50) / std::log(std::tan(rad(25)));
    const double t = std::tan(Theta / 2);
    // At normal incidence the logarithm below would be minus infinity, so the factor 1 is returned
    // directly. Theta is in radians and must not be negative, as the logarithm needs a positive
    // tangent; at 90 degrees the tangent is 1 and the factor falls to 0.
    if (t == 0) return 1;
    return 1 - std::exp(A * std::log(t));
}

void TSolarUnitData::PrepareForCalc()
{
    if (!FIsTube) return;
    FIncModCalcData = std::make_unique<TIncModCalcData>();
    // The angle array sets the number of rows, and the two modifier arrays are read at the same
    // index, so all three must have the same length.
    for (int32_t i = 0; i < FIncModDegrees.Count(); ++i)
        FIncModCalcData->Add(FIncModDegrees[i], FIncModKThetaT[i], FIncModKThetaL[i]);
    // The lookups in the loops below search neighbouring rows and take the last row as the largest
    // angle, so the table has to be sorted first.
    FIncModCalcData->MySort();
    const double pi = 3.141592653589793;
    // One degree in radians. The double loop sums 90 x 90 cells over a quarter of the sky, which
    // stands for the whole because the table does not distinguish the signs of the two angles.
    const double delta = (pi / 2) / 90;
    double sum = 0;
    for (int32_t i = 1; i <= 90; ++i) {
        // Cells are sampled at their middle, from 0.5 to 89.5 degrees. This keeps theta away from
        // 90 degrees, where the tangent grows without bound.
        const double phi = (i - 1) * delta + delta / 2;
        for (int32_t j = 1; j <= 90; ++j) {
            const double theta = (j - 1) * delta + delta / 2;
            // Splits the incidence angle into its transversal and longitudinal projections. With
            // theta and phi both 45 degrees, each is atan(1 * 0.7071), about 35.3 degrees.
            const double thetaT = std::atan(std::tan(theta) * std::sin(phi));
            const double thetaL = std::atan(std::tan(theta) * std::cos(phi));
            sum += FIncModCalcData->GetKThetaTForRad(thetaT) * FIncModCalcData->GetKThetaLForRad(thetaL) *
                   std::cos(theta) * std::sin(theta) * delta * delta;
        }
    }
    // The factor is 4 / pi. The weight cos * sin integrates to 1/2 over theta and pi/2 over phi,
    // together pi / 4, so a table with modifier 1 throughout gives a diffuse modifier of about 1.
    FIncModCalcData->KThetaDiffuse = sum * 1.2732395447351628;
}

TStatus TSolarUnitData::GetStatus()
{
    // Returns stError even without an owner; then just the error line is dropped.
    const auto fail = [this](const QString& Text, const QString& Detail = QString()) {
        if (FDataOwner) FDataOwner->ErrorlistAdd(FDataOwner->GetDataName(), Text, Detail);
        return stError;
    };
    if (!TestSolarDataExpressionsOK()) return fail(SolarText("Error in aggregated loss formula"));
    TExtCondCalc* ext = GetExtCondCalc();
    if (ext && !ext->FormularOK(FInclinationEx, true)) return fail(SolarText("Error in Inclination Formula"));
    if (ext && !ext->FormularOK(FOrientationEx, true)) return fail(SolarText("Error in Orientation formula"));
    double coeff = 0;
    // Only a text that reads as a plain number is checked, with a tab taken as the decimal
    // separator on a copy of the text. Other texts pass this step unjudged.
    if (TryStrToFloat(QString(FTempCoeffPowerEx).replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator), coeff) &&
        coeff > 0)
        return fail(SolarText("Temperature coefficient must be negative"));
    if (FIncidenceAngleMod50 > 1 || FIncidenceAngleMod50 < 0)
        return fail(SolarText("K-Theta at 50 degree") + QLatin1Char(' ') + SolarText("must be range 0 to 1"));
    if (FAmbientWeatherTSID <= 0) return fail(SolarText("No ambient temperature time series selected"));
    // A missing weather calculation also ends here, so ext can be used without a check from this
    // point on.
    if (!ext || !ext->GetWeatherUID(uint32_t(FAmbientWeatherTSID)))
        return fail(SolarText("Ambient temperature time series has been deleted from project"));
    if (FDirectOrAggregatedRadTSID <= 0) return fail(SolarText("No direct/aggregated radiation in selected time series"));
    const TExtCondWeather* rad = ext->GetWeatherUID(uint32_t(FDirectOrAggregatedRadTSID));
    if (!rad) return fail(SolarText("Direct/aggregated radiation time series has been deleted from project"));
    // GetLatitude and GetLongitude read the location from this very series.
    if (!rad->LocationDefined()) return fail(SolarText("Location not defined in used time series"), rad->GetDataName());
    // A diffuse series is needed only when the radiation is not given as one aggregated series.
    if (!FAggregatedRadFlag) {
        if (FDiffuseRadTSID <= 0) return fail(SolarText("No diffuse radiation time series in selected time series"));
        if (!ext->GetWeatherUID(uint32_t(FDiffuseRadTSID)))
            return fail(SolarText("Diffuse radiation time series selected has been deleted from project"));
    }
    return stOk;
}

// --- the tube collector's table -------------------------------------------------------------

void TIncModCalcData::MySort()
{
    // Rows with equal angles keep the order in which they were added, which decides which of them
    // a lookup uses.
    std::stable_sort(FRows.begin(), FRows.end(), [](const TIncModInterpolateInfo& A, const TIncModInterpolateInfo& B) {
        // Equal within the default tolerance of the platform's SameValue.
        const double tol = std::max(std::min(std::fabs(A.FDegree), std::fabs(B.FDegree)) * 1e-12, 1e-12);
        // The tolerance grows with the angle: 1e-12 near 0, about 8e-11 at 80 degrees.
        return A.FDegree < B.FDegree && std::fabs(A.FDegree - B.FDegree) > tol;
    });
}

void TIncModCalcData::GetThetasForDegree(double Degree, double& KThetaT, double& KThetaL) const
{
    if (FRows.empty()) throw ERangeError();
    // The first row is the whole answer for a table of one row, at any angle up to its own.
    KThetaT = FRows[0].FKThetaT;
    KThetaL = FRows[0].FKThetaL;
    if (Degree > FRows.back().FDegree) {
        KThetaT = KThetaL = 0;
        return;
    }
    if (FRows.size() < 2) return;
    // Segment 0 stays chosen when the angle lies below the first row, which extrapolates: rows 10
    // -> 1.0 and 20 -> 0.9 give f = -1 and 1.1 at 0 degrees.
    size_t seg = 0;
    for (size_t i = 0; i + 1 < FRows.size(); ++i)
        if (FRows[i].FDegree <= Degree && Degree <= FRows[i + 1].FDegree) {
            seg = i;
            break;
        }
    const TIncModInterpolateInfo& a = FRows[seg];
    const TIncModInterpolateInfo& b = FRows[seg + 1];
    const double span = b.FDegree - a.FDegree;
    // Two rows with the same angle have no span; f = 0 then takes the first of them instead of
    // dividing by zero.
    const double f = span != 0 ? (Degree - a.FDegree) / span : 0;
    KThetaT = a.FKThetaT + f * (b.FKThetaT - a.FKThetaT);
    KThetaL = a.FKThetaL + f * (b.FKThetaL - a.FKThetaL);
}

// Looks up both modifiers and drops one. PrepareForCalc needs them singly, since it asks for each
// at a different angle.
double TIncModCalcData::GetKThetaTForRad(double Rad) const
{
    double t = 0, l = 0;
    GetThetasForRad(Rad, t, l);
    return t;
}

double TIncModCalcData::GetKThetaLForRad(double Rad) const
{
    double t = 0, l = 0;
    GetThetasForRad(Rad, t, l);
    return l;
}

}  // namespace kx
